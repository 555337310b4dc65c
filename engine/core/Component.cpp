/*
 * Switches a component on and off and passes the helpers of game code on to the runtime. A
 * component reaches everything through its scene object, which gives the transform and the
 * runtime; lookups, routines, delayed calls and destroys then happen there. These helpers follow
 * object_ without a null check, so they need a component that is already attached.
 */
#include "engine/core/Component.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {

Transform& Component::transform() const { return object_->transform(); }
Runtime& Component::runtime() const { return object_->runtime(); }

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Without a live object only the flag changes, and no hook runs.
    if (!object_ || !object_->live_) return;
    if (enabled && object_->activeInHierarchy() && !enabledCalled_ && !destroyQueued_) {
        if (!created_) {
            created_ = true;
            onCreate();
        }
        // Set before the hook, so that a setEnabled(false) made inside onEnable finds it set and
        // runs the matching onDisable.
        enabledCalled_ = true;
        onEnable();
        if (!started_ && !startQueued_) {
            startQueued_ = true;
            runtime().startQueue_.push_back(this);
        }
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

Log& Component::log() const { return runtime().log(); }
const Time& Component::time() const { return runtime().time(); }
SceneObject* Component::find(std::string_view name) const { return runtime().find(name); }
SceneObject* Component::findWithTag(std::string_view tag) const { return runtime().findWithTag(tag); }
void Component::startRoutine(Routine routine) { runtime().startRoutine(*this, std::move(routine)); }
void Component::invoke(std::string_view method, float delaySeconds) { runtime().invoke(*this, method, delaySeconds); }
void Component::destroy(SceneObject& target, float delaySeconds) const { runtime().destroy(target, delaySeconds); }
void Component::destroy(Component& target) const { runtime().destroy(target); }

}  // namespace engine
