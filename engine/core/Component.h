#pragma once
// A behaviour attached to a scene object. Every hook is optional; the runtime calls them in
// the frame order of Runtime.h. Inactive objects and disabled components get no per-frame hooks.
#include "engine/core/Handle.h"
#include "engine/core/PointerEvent.h"
#include "engine/core/Routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class SceneObject;
class Transform;
class Runtime;
class Collider;
class Log;
struct Time;

// Gives a component class its registered type name, and tells the runtime which of the hooks
// called over and over the class overrides, so the frame passes and trigger events skip the
// others.
#define WHEELIE_COMPONENT(Class)                                                        \
public:                                                                                 \
    static constexpr std::string_view kTypeName = #Class;                               \
    std::string_view typeName() const override { return kTypeName; }                    \
    unsigned overriddenHooks() const override {                                         \
        return ::engine::hookBit(&Class::onPhysicsStep, ::engine::kHookPhysicsStep) |   \
               ::engine::hookBit(&Class::onUpdate, ::engine::kHookUpdate) |             \
               ::engine::hookBit(&Class::onLateUpdate, ::engine::kHookLateUpdate) |     \
               ::engine::hookBit(&Class::onGui, ::engine::kHookGui) |                   \
               ::engine::hookBit(&Class::onTriggerEnter, ::engine::kHookTriggerEnter) | \
               ::engine::hookBit(&Class::onTriggerStay, ::engine::kHookTriggerStay) |   \
               ::engine::hookBit(&Class::onTriggerExit, ::engine::kHookTriggerExit);    \
    }                                                                                   \
                                                                                        \
private:

// Those hooks, as bits of Component::overriddenHooks().
inline constexpr unsigned kHookPhysicsStep = 1, kHookUpdate = 2, kHookLateUpdate = 4, kHookGui = 8;
inline constexpr unsigned kHookTriggerEnter = 16, kHookTriggerStay = 32, kHookTriggerExit = 64;
inline constexpr unsigned kAllHooks = 127;

class Component {
public:
    Component() : life_(std::make_shared<LifeToken>()) {}
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual std::string_view typeName() const = 0;
    // The hooks of the kHook... bits that this class overrides; all of them unless it says.
    virtual unsigned overriddenHooks() const { return kAllHooks; }

    // Hooks.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onPhysicsStep() {}
    virtual void onLateUpdate() {}
    virtual void onGui() {}
    virtual void onIk(int /*layer*/) {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // True for components that take pointer events from the UI.
    virtual bool handlesPointer() const { return false; }
    // Checked after a scene or template file has set the fields; a non-empty text refuses the file.
    virtual std::string validate() const { return {}; }

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Runtime& runtime() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    // onEnable has run without a matching onDisable and no destroy is pending: the component
    // takes hooks. (An object being torn down disables its components one by one.)
    bool isLive() const { return enabledCalled_ && !destroyQueued_; }

    std::weak_ptr<LifeToken> lifeToken() const { return life_; }

    // Conveniences for game code (systems: runtime().system<T>()).
    Log& log() const;
    const Time& time() const;
    SceneObject* find(std::string_view name) const;
    SceneObject* findWithTag(std::string_view tag) const;
    void startRoutine(Routine routine);
    void invoke(std::string_view method, float delaySeconds);
    void destroy(SceneObject& target, float delaySeconds = 0) const;
    void destroy(Component& target) const;

private:
    friend class SceneObject;
    friend class Runtime;
    friend class ComponentIndex;
    friend class Scheduler;

    SceneObject* object_ = nullptr;
    std::shared_ptr<LifeToken> life_;
    bool enabled_ = true;
    bool created_ = false;        // onCreate has run
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyQueued_ = false;
    uint64_t order_ = 0;                // creation order, for stable hook order
    size_t runtimeIndex_ = ~size_t{0};  // where the runtime lists it (kept through compactions)
};

// `bit` when the hook was overridden below Component (the member pointer names the class that
// declares the override).
template <class Declaring, class... Args>
constexpr unsigned hookBit(void (Declaring::*)(Args...), unsigned bit) {
    return std::is_same_v<Declaring, Component> ? 0u : bit;
}

}  // namespace engine
