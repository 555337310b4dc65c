#pragma once
// A node of the scene graph: name, tag, active flag, transform and components. Objects are
// owned by the Runtime; everyone else holds raw pointers for the moment of a call or Refs.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Runtime;

class SceneObject {
public:
    SceneObject(Runtime& runtime, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Runtime& runtime() const { return *runtime_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const {
        for (const SceneObject* o = this; o; o = o->transform_.parent())
            if (!o->activeSelf_) return false;
        return true;
    }
    // Activation runs onCreate / onEnable (or onDisable) on the whole subtree as it changes.
    void setActive(bool active);

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (!c->destroyQueued_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Every component not being destroyed, in order, without building a list.
    template <class F>
    void forEachComponent(F&& fn) const {
        for (const auto& c : components_)
            if (!c->destroyQueued_) fn(*c);
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first; inactive ones included.
    template <class T>
    T* getComponentInChildren() const {
        if (T* t = getComponent<T>()) return t;
        for (SceneObject* ch : transform_.children())
            if (T* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    Component* getComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The kHook... bits overridden by any component this object has had (removed ones
    // included): where a bit is clear, no component here handles that hook.
    unsigned componentHooks() const { return componentHooks_; }

    std::weak_ptr<LifeToken> lifeToken() const { return life_; }
    bool destroyQueued() const { return destroyQueued_; }
    // Objects that survive scene loads.
    bool keepAcrossScenes = false;
    // Which loaded scene the object belongs to (0 for the templates' holding area).
    int sceneId = 0;
    uint64_t order() const { return order_; }
    // Child path from its root, e.g. "Canvas/Joystick/Knob".
    std::string path() const;

private:
    friend class Runtime;
    friend class Component;
    friend class Transform;
    Component& attach(std::unique_ptr<Component> c);
    void propagateActivation(bool nowActive);

    Runtime* runtime_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<LifeToken> life_;
    bool activeSelf_ = true;
    bool destroyQueued_ = false;
    unsigned componentHooks_ = 0;
    bool live_ = false;  // registered with the runtime's hooks (not a template or a staged load)
    uint64_t order_ = 0;
};

}  // namespace engine
