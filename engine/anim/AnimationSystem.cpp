#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"

namespace engine {

void AnimationSystem::animate(Runtime& runtime) {
    const float dt = runtime.time().frameDeltaTime;
    const std::vector<Animator*> animators = runtime.componentsOfType<Animator>();
    for (Animator* a : animators)
        if (a->started() && a->isActiveAndEnabled()) a->evaluate(dt);
    for (Animator* a : animators)
        if (a->started() && a->isActiveAndEnabled()) a->runIkPasses();
}

} // namespace engine
