/*
 * Poses the animators in one pass and runs IK in a second, so onIk callbacks that read another
 * animator's bones find this frame's pose.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"

namespace engine {

void AnimationSystem::animate(Runtime& runtime) {
    const float dt = runtime.time().frameDeltaTime;
    runtime.forEachComponentOfType<Animator>([&](Animator& a) {
        if (a.started() && a.isActiveAndEnabled()) a.evaluate(dt);
    });
    runtime.forEachComponentOfType<Animator>([&](Animator& a) {
        if (a.started() && a.isActiveAndEnabled()) a.runIkPasses();
    });
}

}  // namespace engine
