#pragma once
// The runtime: owns the scene objects and the systems it was given (System.h; engine/Engine.h
// gives the engine's) and runs one frame in this order (FramePass.h, FrameLoop.cpp):
//   1. poll input (events become this frame's held / pressed / released state)
//   2. onStart of every component enabled since the last frame
//   3. the physics steps due (onPhysicsStep, wheel forces, world step, trigger events,
//      each 0.02 s of scaled time, none while the time scale is 0), then onUpdate
//   4. pointer events routed by the UI
//   5. delayed calls that are due, tweens, then routines waiting for the next frame or seconds
//   6. animation, then onIk
//   7. onLateUpdate
//   8. the GUI pass is recorded (onGui), then the frame is drawn when there is a window
//   9. routines waiting for the end of the frame, deferred destroys, pending scene loads,
//      and the store commits this frame's writes
// Within one hook, components run in creation order (scene file order for loaded scenes).
//
// Sections below: systems, objects (RuntimeObjects.cpp, ComponentIndex.h), scenes
// (SceneLoading.cpp, SceneLoader.h), calls (Scheduler.h), the frame (FrameLoop.cpp).
#include "engine/core/Component.h"
#include "engine/core/ComponentIndex.h"
#include "engine/core/FramePass.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scheduler.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class SceneFile;
class SceneFileCache;

struct RuntimeSettings {
    std::filesystem::path assetDir;  // holds Scenes/, Prefabs/, Audio/, Textures/
    int screenWidth = 1280;          // pixels
    int screenHeight = 720;
    bool headless = true;
    // Parsed scene and template files to build from; files it does not hold are read.
    std::shared_ptr<const SceneFileCache> sceneFiles;
};

class Runtime {
public:
    explicit Runtime(RuntimeSettings settings);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // ---- systems ----
    Registry& registry() { return registry_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Log& log() { return log_; }
    // Adds a system; it takes part in the frame after those added before it.
    template <class T, class... Args>
    T& addSystem(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& s = *owned;
        systems_.push_back({&typeid(T), std::move(owned)});
        return s;
    }
    // The system of type T; one that was never added is a composition error and throws.
    template <class T>
    T& system() const {
        if (T* s = findSystem<T>()) return *s;
        missingSystem(typeid(T));
    }
    template <class T>
    T* findSystem() const {
        // Components ask many times a frame, so a found system is remembered by its type's info.
        const std::type_info* type = &typeid(T);
        SystemHit& hit = systemHits_[systemHitSlot(type)];
        if (hit.type == type) return static_cast<T*>(hit.system);
        T* found = scanSystems<T>();
        if (found) hit = {type, found};
        return found;
    }
    const RuntimeSettings& settings() const { return settings_; }
    int screenWidth() const { return settings_.screenWidth; }
    int screenHeight() const { return settings_.screenHeight; }
    void setScreenSize(int width, int height);

    // ---- objects ----
    // A new active object in the current scene (under `parent` when given).
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // Active objects only, across all loaded scenes.
    SceneObject* find(std::string_view name) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    // "root/child/grandchild", inactive objects included.
    SceneObject* findPath(std::string_view path) const;
    std::vector<SceneObject*> roots() const;
    // Deferred to the end of the frame; with a delay, after that many seconds of scaled time.
    void destroy(SceneObject& object, float delaySeconds = 0);
    void destroy(Component& component);
    // A copy of `original` and its subtree named "<name>(Clone)", placed in the current scene.
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject& instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation);
    // The hidden original of Prefabs/<name>.prefab.json, loaded once.
    SceneObject& templateObject(std::string_view name);

    // ---- scenes ----
    // Loads at once, replacing the current scene; throws SceneError (used at start-up).
    void loadSceneNow(const std::string& nameOrFile);
    // Replaces the current scene at the end of this frame; a bad file is logged and ignored.
    void loadScene(const std::string& nameOrFile);
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& nameOrFile);
    const std::string& sceneName() const { return sceneName_; }
    std::filesystem::path scenePath(const std::string& nameOrFile) const;
    // Builds the objects of a parsed scene or template file into the current scene, activated.
    std::vector<SceneObject*> spawnFromJson(const Json& file, const std::string& fileLabel);
    // A copy of `original`'s subtree that is not yet part of any scene (no hook has run); the
    // root comes first. `map` receives original -> copy for every object.
    std::vector<std::unique_ptr<SceneObject>> cloneTree(const SceneObject& original, SceneObject* parent,
                                                        CloneMap& map);

    // ---- calls ----
    // Calls a registered method now; false when the component has no such method.
    bool call(Component& target, std::string_view method, const MethodArg& arg = {});
    // Calls it after `delaySeconds` of scaled time (step 5 of the frame).
    void invoke(Component& target, std::string_view method, float delaySeconds, MethodArg arg = {});
    // Runs the routine to its first wait now; the runtime resumes it afterwards.
    void startRoutine(Component& owner, Routine routine);
    void stopRoutines(Component& owner);
    // Thread-safe: runs `fn` on the main thread at the start of the next frame.
    void postToMainThread(std::function<void()> fn);

    // ---- the frame ----
    void frame(float unscaledDeltaTime);
    // Drawing of a windowed run (3D scene, UI, GUI pass); none when headless.
    void setFrameDrawer(std::function<void(Runtime&)> drawer) { drawer_ = std::move(drawer); }
    // Called just before input is polled (scripted input feeds the input layer here).
    void setBeforePoll(std::function<void(Runtime&)> fn) { beforePoll_ = std::move(fn); }
    void setApplicationPaused(bool paused);
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Components that are active and enabled and have started, in hook order.
    template <class F>
    void forEachLive(F&& fn) {
        index_.forEachLive(fn);
    }
    // The components in hook order and what is kept to walk them; setPlain() there for checks.
    ComponentIndex& componentIndex() { return index_; }
    // Every live component of type T, in hook order (started or not).
    template <class T>
    std::vector<T*> componentsOfType() const {
        // Systems ask every frame; the matches are kept until components come or go.
        const std::vector<Component*>& all =
            index_.matching(typeid(T), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
        std::vector<T*> out;
        out.reserve(all.size());
        for (Component* c : all)
            if (!c->destroyQueued_) out.push_back(static_cast<T*>(c));
        return out;
    }
    // The same components handed to `f` one by one, without making a list: for passes run every
    // frame. `f` may not add components (that remakes the list being walked).
    template <class T, class F>
    void forEachComponentOfType(F&& f) const {
        const std::vector<Component*>& all =
            index_.matching(typeid(T), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
        for (Component* c : all)
            if (!c->destroyQueued_) f(*static_cast<T*>(c));
    }

private:
    friend class SceneObject;
    friend class Component;
    friend class SceneFile;
    friend class SceneLoader;

    struct SystemSlot {
        const std::type_info* type;
        std::unique_ptr<System> system;
    };
    struct SystemHit {
        const std::type_info* type = nullptr;
        System* system = nullptr;
    };
    static constexpr std::size_t kSystemHits = 16;
    static std::size_t systemHitSlot(const std::type_info* type) {
        // Type infos lie a few words apart; the low bits only say alignment.
        return (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSystemHits;
    }
    template <class T>
    T* scanSystems() const {
        // The same type's info has one address within a program, so that is compared first;
        // names only if none matched (type infos duplicated across libraries).
        for (const SystemSlot& s : systems_)
            if (s.type == &typeid(T)) return static_cast<T*>(s.system.get());
        for (const SystemSlot& s : systems_)
            if (*s.type == typeid(T)) return static_cast<T*>(s.system.get());
        return nullptr;
    }
    [[noreturn]] void missingSystem(const std::type_info& type) const;
    // Calls `point` of every system, in the order they were added.
    template <class F>
    void eachSystem(F&& point) {
        for (SystemSlot& s : systems_) point(*s.system);
    }

    struct TimedDestroy {
        Ref<SceneObject> target;
        double due;
    };

    SceneObject& newObject(std::string name, SceneObject* parent, bool live);
    void registerComponent(Component& c);
    void activateTree(SceneObject& root);
    // The frame (FrameLoop.cpp).
    void runPass(FramePass pass, float unscaledDeltaTime);
    void advanceClock(float unscaledDeltaTime);
    void startPending();
    void physicsSteps();
    // Destroys (RuntimeObjects.cpp).
    void flushDestroys();
    void destroyNow(SceneObject& o);
    // The one teardown path: disables them all, then destroys each (onDestroy, routines, handle,
    // hook lists). Their owners drop them afterwards.
    void retire(const std::vector<Component*>& comps);
    void replaceScene(std::vector<std::unique_ptr<SceneObject>> staged, const std::string& name);
    // Makes built objects part of the current scene and activates them; returns the tops.
    std::vector<SceneObject*> adopt(std::vector<std::unique_ptr<SceneObject>> staged);

    RuntimeSettings settings_;
    Registry registry_;
    Time time_;
    Log log_;
    std::vector<SystemSlot> systems_;
    mutable std::array<SystemHit, kSystemHits> systemHits_{};  // only systems still held

    std::vector<std::unique_ptr<SceneObject>> objects_;    // live, in creation order
    std::vector<std::unique_ptr<SceneObject>> templates_;  // hidden originals
    std::vector<std::string> templatesLoading_;            // names whose files are being built
    ComponentIndex index_;
    std::vector<Component*> startQueue_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<TimedDestroy> timedDestroys_;
    Scheduler scheduler_{log_};

    std::string sceneName_;
    int sceneId_ = 1;
    SceneLoader loader_{log_};

    std::function<void(Runtime&)> drawer_;
    std::function<void(Runtime&)> beforePoll_;
    uint64_t nextOrder_ = 1;
    bool quitRequested_ = false;
    bool componentsDirty_ = false;
};

}  // namespace engine
