/*
 * Runs component hooks as objects become active or inactive and as components are added. These
 * hooks wait until the runtime marks an object live, which lets templates and staged loads be put
 * together quietly. From then on a component gets onCreate once, onEnable and onDisable as the
 * object's state changes, and a place in the runtime's start queue when first enabled. Flags on
 * each component record which steps are done, and they are set before the hook runs so that a
 * nested call does not repeat it.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Runtime.h"

namespace engine {

SceneObject::SceneObject(Runtime& runtime, std::string n)
    : name(std::move(n)), runtime_(&runtime), transform_(*this), life_(std::make_shared<LifeToken>()) {}

SceneObject::~SceneObject() = default;

void SceneObject::setActive(bool active) {
    if (active == activeSelf_) return;
    // Under an inactive parent both values are false, so only the flag changes and no hook runs.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    if (was != now) propagateActivation(now);
}

void SceneObject::propagateActivation(bool nowActive) {
    if (!live_) return;
    // Children follow their parent unless they are inactive themselves.
    if (nowActive) {
        for (auto& c : components_) {
            if (c->destroyQueued_) continue;
            if (!c->created_) {
                c->created_ = true;
                c->onCreate();
            }
            // Asks for the state again because onCreate may have switched the object or the
            // component off.
            if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy()) {
                c->enabledCalled_ = true;
                c->onEnable();
                if (!c->started_ && !c->startQueued_) {
                    c->startQueued_ = true;
                    runtime_->startQueue_.push_back(c.get());
                }
            }
        }
    } else {
        for (auto& c : components_)
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
    }
    const auto kids = transform_.children();  // hooks may reparent
    for (SceneObject* ch : kids)
        if (ch->activeSelf_) ch->propagateActivation(nowActive);
}

Component& SceneObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    componentHooks_ |= c->overriddenHooks();
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (live_) {
        runtime_->registerComponent(ref);
        if (activeInHierarchy()) {
            ref.created_ = true;
            ref.onCreate();
            if (ref.enabled_ && !ref.enabledCalled_ && !ref.destroyQueued_) {
                ref.enabledCalled_ = true;
                ref.onEnable();
                ref.startQueued_ = true;
                runtime_->startQueue_.push_back(&ref);
            }
        }
    }
    return ref;
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (!c->destroyQueued_ && c->typeName() == typeName) return c.get();
    return nullptr;
}

std::string SceneObject::path() const {
    std::string p = name;
    for (const SceneObject* o = transform_.parent(); o; o = o->transform().parent()) p = o->name + "/" + p;
    return p;
}

}  // namespace engine
