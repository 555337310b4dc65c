#pragma once
// A hinge about `axis`, as at a knee or an elbow, with optional limits and a spring that pulls
// the angle towards a target. The angle is the own body's turn relative to the other about the
// axis (right-handed), 0 in the pose the joint was enabled in.
#include "engine/physics/Joint.h"

namespace engine {

class HingeJoint : public Joint {
    WHEELIE_COMPONENT(HingeJoint)
public:
    bool useLimits = false;
    float minAngle = -90;  // degrees
    float maxAngle = 90;   // degrees
    bool useSpring = false;
    float spring = 0;          // N·m per radian from the target
    float damper = 0;          // N·m per rad/s of relative turning
    float targetPosition = 0;  // degrees

    // The current angle in degrees (0 when the joint is not built).
    float angle() const;

    std::string validate() const override;
    static void reflect(TypeBuilder<HingeJoint>& t);

private:
    bool axisAlongZ() const override { return true; }
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& own, btRigidBody& other, const JointFrame& ownFrame,
                                                      const JointFrame& otherFrame) const override;
    void beforeStep(float dt) override;
};

}  // namespace engine
