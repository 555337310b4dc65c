/*
 * Supplies the cone-twist variant of Joint: its scene fields, their limits, and the Bullet
 * constraint built from frames the base class works out. The frames have x along the joint's axis,
 * which Bullet takes as the twist axis.
 */
#include "engine/physics/ConeTwistJoint.h"

#include "engine/physics/BulletMath.h"

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>

#include <cmath>

namespace engine {

void ConeTwistJoint::reflect(TypeBuilder<ConeTwistJoint>& t) {
    reflectCommon(t);
    t.field("swingLimit1", &ConeTwistJoint::swingLimit1)
        .field("swingLimit2", &ConeTwistJoint::swingLimit2)
        .field("twistLimit", &ConeTwistJoint::twistLimit);
}

std::string ConeTwistJoint::validate() const {
    // The test is written as a negated range so that NaN, which fails both comparisons, is refused
    // too.
    for (float v : {swingLimit1, swingLimit2, twistLimit})
        if (!(v >= 0 && v <= 180)) return "ConeTwistJoint limits must be from 0 to 180 degrees";
    return Joint::validate();
}

std::unique_ptr<btTypedConstraint> ConeTwistJoint::makeConstraint(btRigidBody& own, btRigidBody& other,
                                                                  const JointFrame& ownFrame,
                                                                  const JointFrame& otherFrame) const {
    // The other body goes in as Bullet's body A and the own body as B, so each frame must stay
    // paired with its body.
    auto c = std::make_unique<btConeTwistConstraint>(other, own, toBt(otherFrame.position, otherFrame.rotation),
                                                     toBt(ownFrame.position, ownFrame.rotation));
    c->setLimit(glm::radians(swingLimit1), glm::radians(swingLimit2), glm::radians(twistLimit));
    return c;
}

}  // namespace engine
