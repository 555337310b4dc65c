#pragma once
// A ball joint whose swing (the axis leaving a cone) and twist (turning about the axis) are
// limited, as at a shoulder, hip or neck. The twist axis is `axis`.
#include "engine/physics/Joint.h"

namespace engine {

class ConeTwistJoint : public Joint {
    WHEELIE_COMPONENT(ConeTwistJoint)
public:
    float swingLimit1 = 45;  // degrees the axis may swing one way (about the frame's z)
    float swingLimit2 = 45;  // degrees the other way (about the frame's y)
    float twistLimit = 20;   // degrees either way about the axis

    std::string validate() const override;
    static void reflect(TypeBuilder<ConeTwistJoint>& t);

private:
    bool axisAlongZ() const override { return false; }
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& own, btRigidBody& other, const JointFrame& ownFrame,
                                                      const JointFrame& otherFrame) const override;
};

}  // namespace engine
