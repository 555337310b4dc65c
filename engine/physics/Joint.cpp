/*
 * Records where a joint holds on the other side and hands the joint to the physics world.
 * onEnable() computes connectedFrame_ from the current poses before addJoint(), and restoreState()
 * replaces that frame and drops the constraint made from the old one.
 */
#include "engine/physics/Joint.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include <glm/gtx/quaternion.hpp>

#include <cmath>

namespace engine {

Joint::Joint() = default;
Joint::~Joint() {
    if (world_) world_->removeJoint(*this);
}

RigidBody* Joint::ownBody() const { return object().getComponent<RigidBody>(); }

Quat Joint::frameRotation(bool zAlongAxis) const {
    const float len = glm::length(axis);
    // A zero or non-finite axis falls back to the local right direction, so there is no division
    // by zero here.
    const Vec3 a = std::isfinite(len) && len > 1e-6f ? axis / len : kRight;
    return glm::rotation(zAlongAxis ? kForward : kRight, a);
}

JointFrame Joint::ownFrame() const { return {anchor, frameRotation(axisAlongZ())}; }

void Joint::onEnable() {
    // Where the anchor sits on the other side, from the poses as they are now.
    const Transform& t = transform();
    const JointFrame own = ownFrame();
    const Vec3 worldPos = t.position() + t.rotation() * own.position;
    const Quat worldRot = t.rotation() * own.rotation;
    if (const RigidBody* other = connectedBody.get()) {
        const Transform& o = other->transform();
        // The world pose is moved into the other object's space by undoing its translation, then
        // its rotation. Scale plays no part, so the offset stays in metres.
        const Quat inv = glm::inverse(o.rotation());
        connectedFrame_ = {inv * (worldPos - o.position()), glm::normalize(inv * worldRot)};
    } else {
        // Without a connected body the world is the other side, so the world pose is stored as it
        // is.
        connectedFrame_ = {worldPos, worldRot};
    }
    runtime().system<engine::PhysicsWorld>().addJoint(*this);
}

void Joint::onDisable() {
    if (world_) world_->removeJoint(*this);
}

void Joint::restoreState(const JointState& state) {
    connectedFrame_ = state.connectedFrame;
    if (world_) world_->dropConstraint(*this);  // built afresh in the next step
}

std::string Joint::validate() const {
    const float len = glm::length(axis);
    if (!std::isfinite(len) || len < 1e-6f) return std::string(typeName()) + ".axis must not be zero";
    if (!std::isfinite(anchor.x + anchor.y + anchor.z)) return std::string(typeName()) + ".anchor must be finite";
    if (solverIterations < 0 || solverIterations > 1000)
        return std::string(typeName()) + ".solverIterations must be from 0 to 1000";
    return {};
}

}  // namespace engine
