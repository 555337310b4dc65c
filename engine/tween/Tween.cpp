/*
 * Forwards each free function to the TweenSystem of the object's own runtime, so calling code
 * needs only the object; moveTo and scaleTo differ just in Kind.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Runtime.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

void moveTo(SceneObject& obj, const TweenArgs& args) {
    obj.runtime().system<engine::TweenSystem>().start(TweenSystem::Kind::Move, obj, args);
}
void scaleTo(SceneObject& obj, const TweenArgs& args) {
    obj.runtime().system<engine::TweenSystem>().start(TweenSystem::Kind::Scale, obj, args);
}
void stopTweens(SceneObject& obj) { obj.runtime().system<engine::TweenSystem>().stop(obj); }

}  // namespace engine
