/*
 * Lists the module's component types in one place and adds each to the registry. A new physics
 * component has to be added here as well.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/Registry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

// Registers the component types of this module.
void registerPhysicsTypes(Registry& registry) {
    // Each add() takes only the type, so whatever the registry needs to know comes from the class
    // itself.
    registry.add<RigidBody>();
    registry.add<BoxCollider>();
    registry.add<SphereCollider>();
    registry.add<CapsuleCollider>();
    registry.add<MeshCollider>();
    registry.add<PhysicsWheel>();
    registry.add<ConeTwistJoint>();
    registry.add<HingeJoint>();
}

}  // namespace engine
