#include "engine/physics/HingeJoint.h"

#include "engine/physics/BulletMath.h"

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include <cmath>

namespace engine {

void HingeJoint::reflect(TypeBuilder<HingeJoint>& t) {
    reflectCommon(t);
    t.field("useLimits", &HingeJoint::useLimits)
        .field("minAngle", &HingeJoint::minAngle)
        .field("maxAngle", &HingeJoint::maxAngle)
        .field("useSpring", &HingeJoint::useSpring)
        .field("spring", &HingeJoint::spring)
        .field("damper", &HingeJoint::damper)
        .field("targetPosition", &HingeJoint::targetPosition)
        .property("angle", [](const HingeJoint& j) { return j.angle(); });
}

std::string HingeJoint::validate() const {
    if (useLimits && !(minAngle <= maxAngle && minAngle >= -180 && maxAngle <= 180))
        return "HingeJoint limits must satisfy -180 <= minAngle <= maxAngle <= 180 degrees";
    if (!(spring >= 0) || !(damper >= 0)) return "HingeJoint spring and damper must be 0 or more";
    if (!std::isfinite(targetPosition)) return "HingeJoint.targetPosition must be finite";
    return Joint::validate();
}

// Bullet's hinge: body A is the other side, B this object's body. Bullet measures B's turn
// about the axis left-handed, so its angle and limits are ours negated.
std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(btRigidBody& own, btRigidBody& other,
                                                              const JointFrame& ownFrame,
                                                              const JointFrame& otherFrame) const {
    auto c = std::make_unique<btHingeConstraint>(other, own, toBt(otherFrame.position, otherFrame.rotation),
                                                 toBt(ownFrame.position, ownFrame.rotation));
    if (useLimits) c->setLimit(glm::radians(-maxAngle), glm::radians(-minAngle));
    return c;
}

float HingeJoint::angle() const {
    auto* c = static_cast<btHingeConstraint*>(constraint());
    return c ? -glm::degrees(c->getHingeAngle()) : 0.0f;
}

// The spring as a torque pair along the axis, explicit in the step: stable while
// spring·dt² stays well under the smaller body's inertia about the axis.
void HingeJoint::beforeStep(float) {
    auto* c = static_cast<btHingeConstraint*>(constraint());
    if (!c || !useSpring) return;
    btRigidBody& a = c->getRigidBodyA();
    btRigidBody& b = c->getRigidBodyB();
    const btVector3 axisWorld = a.getWorldTransform().getBasis() * c->getAFrame().getBasis().getColumn(2);
    const float rel = (b.getAngularVelocity() - a.getAngularVelocity()).dot(axisWorld);
    const float err = -c->getHingeAngle() - glm::radians(targetPosition);
    const btVector3 torque = -(spring * err + damper * rel) * axisWorld;
    b.applyTorque(torque);
    if (a.getInvMass() > 0) a.applyTorque(-torque);
}

}  // namespace engine
