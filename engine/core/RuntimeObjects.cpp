// The runtime's objects:
//   creation and component registration
//   lookup by name, tag and path
//   destroys: queued, timed, and the one teardown path (retire) every destroyed component takes
#include "engine/core/Runtime.h"

#include <algorithm>

namespace engine {

SceneObject& Runtime::newObject(std::string name, SceneObject* parent, bool live) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *obj;
    o.order_ = nextOrder_++;
    o.sceneId = sceneId_;
    o.live_ = live;
    if (parent) o.transform().setParent(parent, false);
    objects_.push_back(std::move(obj));
    return o;
}

SceneObject& Runtime::createObject(std::string name, SceneObject* parent) {
    return newObject(std::move(name), parent, true);
}

void Runtime::registerComponent(Component& c) {
    c.order_ = nextOrder_++;
    index_.add(c);
}

SceneObject* Runtime::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->live_ && !o->destroyQueued_ && o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

SceneObject* Runtime::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->live_ && !o->destroyQueued_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Runtime::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o->live_ && !o->destroyQueued_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

SceneObject* Runtime::findPath(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (!o->live_ || o->destroyQueued_ || o->transform().parent() || o->name != head) continue;
        if (slash == std::string_view::npos) return o.get();
        if (SceneObject* found = o->transform().find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

std::vector<SceneObject*> Runtime::roots() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o->live_ && !o->destroyQueued_ && !o->transform().parent()) out.push_back(o.get());
    return out;
}

void Runtime::activateTree(SceneObject& root) {
    if (root.activeInHierarchy()) root.propagateActivation(true);
}

void Runtime::destroy(SceneObject& object, float delaySeconds) {
    // An object of another runtime (a component that keeps one in a process-wide field) goes
    // through its own: only that one lists it.
    if (&object.runtime() != this) return object.runtime().destroy(object, delaySeconds);
    if (delaySeconds > 0) {
        timedDestroys_.push_back({Ref<SceneObject>(&object), time_.time + delaySeconds});
        return;
    }
    if (object.destroyQueued_) return;
    object.destroyQueued_ = true;
    destroyQueue_.push_back(&object);
}

void Runtime::destroy(Component& component) {
    if (&component.runtime() != this) return component.runtime().destroy(component);
    if (component.destroyQueued_) return;
    component.destroyQueued_ = true;
    componentDestroyQueue_.push_back(&component);
}

void Runtime::flushDestroys() {
    for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
        SceneObject* o = it->target.get();
        if (!o) {
            it = timedDestroys_.erase(it);
        } else if (it->due <= time_.time + Time::kDueSlack) {
            destroy(*o);
            it = timedDestroys_.erase(it);
        } else {
            ++it;
        }
    }
    // A destroy hook may destroy more; those go in the same flush.
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Component* c : comps) {
            if (!c->life_) continue;  // its object went first
            retire({c});
            std::erase_if(c->object().components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (SceneObject* o : objs)
            if (o->life_) destroyNow(*o);
    }
    if (componentsDirty_) {
        std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o->life_; });
        componentsDirty_ = false;
    }
    std::erase(startQueue_, nullptr);
    index_.compact();
}

void Runtime::destroyNow(SceneObject& o) {
    // Children first, each with its whole subtree.
    for (SceneObject* ch : std::vector<SceneObject*>(o.transform().children())) destroyNow(*ch);
    std::vector<Component*> comps;
    comps.reserve(o.components_.size());
    for (auto& c : o.components_) comps.push_back(c.get());
    retire(comps);
    o.life_.reset();
    o.destroyQueued_ = true;
    if (SceneObject* p = o.transform().parent()) p->transform().detachChild(&o);
    o.transform().parent_ = nullptr;
    o.transform().children_.clear();
    o.transform().touch();
    componentsDirty_ = true;
}

void Runtime::retire(const std::vector<Component*>& comps) {
    // All of them are disabled before the first is destroyed, so an onDestroy sees its siblings
    // already disabled, whichever way they went.
    for (Component* c : comps)
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    for (Component* c : comps) {
        if (c->object().live_) c->onDestroy();
        stopRoutines(*c);
        c->life_.reset();
        index_.vacate(*c);
        // Enabled during the last start pass and not started yet: it must not start now.
        if (c->startQueued_) std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
    }
    index_.vacated(comps);
}

}  // namespace engine
