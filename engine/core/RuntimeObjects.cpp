// The runtime's objects:
//   creation and component registration
//   the per-pass hook lists and the lookup of components by type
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

SceneObject& Runtime::createObject(std::string name, SceneObject* parent) { return newObject(std::move(name), parent, true); }

void Runtime::registerComponent(Component& c) {
    c.order_ = nextOrder_++;
    c.runtimeIndex_ = components_.size();
    components_.push_back(&c);
    hookMasks_.push_back(static_cast<unsigned char>(c.overriddenHooks()));
    ++componentsVersion_;
}

void Runtime::refreshHookLists() {
    const size_t n = components_.size();
    if (hookListsCompaction_ == compactions_ && hookListsSize_ == n) return;
    // Components are only added at the end, and destroyed in place, between compactions.
    size_t from = hookListsSize_;
    if (hookListsCompaction_ != compactions_ || from > n) {
        for (auto& list : hookLists_) list.clear();
        from = 0;
    }
    static constexpr unsigned kPassHooks[kHookPassCount] = {kHookPhysicsStep, kHookUpdate, kHookLateUpdate, kHookGui};
    for (int slot = 0; slot < kHookPassCount; ++slot)
        for (size_t i = from; i < n; ++i)
            if (components_[i] && (hookMasks_[i] & kPassHooks[slot])) hookLists_[slot].push_back(static_cast<uint32_t>(i));
    hookListsSize_ = n;
    hookListsCompaction_ = compactions_;
}

const std::vector<Component*>& Runtime::componentsMatching(std::type_index type, bool (*matches)(const Component*)) const {
    TypeMatches& m = typeMatches_[type];
    if (m.version != componentsVersion_) {
        m.components.clear();
        for (Component* c : components_)
            if (c && matches(c)) m.components.push_back(c);
        m.version = componentsVersion_;
    }
    return m.components;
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
    if (delaySeconds > 0) {
        timedDestroys_.push_back({Ref<SceneObject>(&object), time_.time + delaySeconds});
        return;
    }
    if (object.destroyQueued_) return;
    object.destroyQueued_ = true;
    destroyQueue_.push_back(&object);
}

void Runtime::destroy(Component& component) {
    if (component.destroyQueued_) return;
    component.destroyQueued_ = true;
    componentDestroyQueue_.push_back(&component);
}

void Runtime::flushDestroys() {
    for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
        SceneObject* o = it->target.get();
        if (!o) {
            it = timedDestroys_.erase(it);
        } else if (it->due <= time_.time + kTimeEpsilon) {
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
    compactComponents();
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
        if (c->runtimeIndex_ < components_.size() && components_[c->runtimeIndex_] == c)
            components_[c->runtimeIndex_] = nullptr;
        else
            std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
        // Enabled during the last start pass and not started yet: it must not start now.
        if (c->startQueued_) std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
    }
    // Lists by type that were current lose the retired ones and stay current: a coin picked up
    // must not make every system's list be made again from all components.
    const uint64_t was = componentsVersion_++;
    for (auto& [type, m] : typeMatches_)
        if (m.version == was) {
            std::erase_if(m.components, [&](const Component* c) { return std::find(comps.begin(), comps.end(), c) != comps.end(); });
            m.version = componentsVersion_;
        }
}

void Runtime::compactComponents() {
    std::erase(startQueue_, nullptr);
    if (compactedVersion_ == componentsVersion_) return;  // nothing came or went
    const uint64_t was = componentsVersion_++;  // indices move; the lists by type hold no indices
    for (auto& [type, m] : typeMatches_)
        if (m.version == was) m.version = componentsVersion_;
    compactedVersion_ = componentsVersion_;
    const bool listsCurrent = hookListsCompaction_ == compactions_ && hookListsSize_ <= components_.size();
    ++compactions_;
    constexpr uint32_t kGone = ~0u;
    compactedIndex_.resize(components_.size());
    size_t kept = 0, keptListed = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i == hookListsSize_) keptListed = kept;
        compactedIndex_[i] = components_[i] ? static_cast<uint32_t>(kept) : kGone;
        if (components_[i]) {
            components_[kept] = components_[i];
            components_[kept]->runtimeIndex_ = kept;
            hookMasks_[kept] = hookMasks_[i];
            ++kept;
        }
    }
    if (hookListsSize_ >= components_.size()) keptListed = kept;
    // The hook lists follow: the destroyed leave them, the rest take their new places.
    if (listsCurrent) {
        for (auto& list : hookLists_) {
            size_t m = 0;
            for (uint32_t i : list)
                if (compactedIndex_[i] != kGone) list[m++] = compactedIndex_[i];
            list.resize(m);
        }
        hookListsSize_ = keptListed;
        hookListsCompaction_ = compactions_;
    }
    components_.resize(kept);
    hookMasks_.resize(kept);
}

} // namespace engine
