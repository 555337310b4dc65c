#pragma once
// The frame's animation step: every live animator evaluates its layers, then runs the
// inverse-kinematics pass of each layer with IK on. Takes part in the frame after the routines
// and before the late updates.
#include "engine/core/System.h"

namespace engine {

class AnimationSystem : public System {
public:
    void animate(Runtime& runtime) override;
};

}  // namespace engine
