/*
 * Owns the scene's objects and engine systems and drives them one frame at a time. New objects
 * enter through newObject or, for copies, spawned files and loaded scenes, as a staged list that
 * adopt registers and then activates. Destroys and scene changes requested during a frame are
 * queued and carried out at its end, so the passes before that can hold plain pointers. Delayed
 * calls, timed destroys, routines and physics steps share one scaled clock in time_.
 * componentsVersion_ ties the component list to the caches built from it and must be raised
 * whenever that list changes.
 */
#include "engine/core/Runtime.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace engine {

// Due times are compared with this slack: frame times are floats summed into a double clock.
static constexpr double kTimeEpsilon = 1e-6;

Runtime::Runtime(RuntimeSettings settings)
    : settings_(std::move(settings)),
      input_(std::make_unique<Input>()),
      store_(std::make_unique<Store>()),
      gui_(std::make_unique<Gui>()),
      ui_(std::make_unique<UiSystem>(*this)),
      physics_(std::make_unique<PhysicsWorld>(*this)),
      audio_(std::make_unique<AudioSystem>(*this)),
      tweens_(std::make_unique<TweenSystem>(*this)) {}

Runtime::~Runtime() {
    // Components may reach systems from onDestroy, so objects go before the systems.
    routines_.clear();
    // Every component is disabled before the first onDestroy runs, so an onDestroy hook can still
    // reach other objects, none of which has been freed yet.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->enabledCalled_) {
                // The flag is cleared before the hook, so the component already counts as disabled
                // while onDisable runs.
                c->enabledCalled_ = false;
                c->onDisable();
            }
    for (auto& o : objects_)
        for (auto& c : o->components_) c->onDestroy();
    objects_.clear();
    templates_.clear();
}

// Assigns into the existing Store instead of swapping the pointer, so references to the store
// handed out earlier stay valid.
void Runtime::setStore(Store store) { *store_ = std::move(store); }

void Runtime::setScreenSize(int width, int height) {
    settings_.screenWidth = width;
    settings_.screenHeight = height;
}

// ---- objects -----------------------------------------------------------------------------

SceneObject& Runtime::newObject(std::string name, SceneObject* parent, bool live) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    // The reference outlives the move into objects_: the vector owns pointers, so its growth does
    // not move the object itself.
    SceneObject& o = *obj;
    o.order_ = nextOrder_++;
    o.sceneId = sceneId_;
    o.live_ = live;
    if (parent) o.transform().setParent(parent, false);
    objects_.push_back(std::move(obj));
    return o;
}

SceneObject& Runtime::createObject(std::string name, SceneObject* parent) { return newObject(std::move(name), parent, true); }

// Keeps hookMasks_ parallel to components_, entry for entry. Objects and components draw order
// numbers from the same counter, and startPending sorts by them. Raising the version makes the
// hook lists and type matches rebuild on their next use.
void Runtime::registerComponent(Component& c) {
    c.order_ = nextOrder_++;
    components_.push_back(&c);
    hookMasks_.push_back(static_cast<unsigned char>(c.overriddenHooks()));
    ++componentsVersion_;
}

// Slots 0 to 3 are the physics, update, late update and GUI passes, the same numbers frame and
// physicsSteps pass to forEachWithHook. The lists hold indices into components_; a destroyed
// component leaves a null in its place, so the indices hold until compactComponents shifts entries
// and raises the version.
void Runtime::refreshHookLists() {
    if (hookListsVersion_ == componentsVersion_) return;
    static constexpr unsigned kPassHooks[4] = {kHookPhysicsStep, kHookUpdate, kHookLateUpdate, kHookGui};
    for (int slot = 0; slot < 4; ++slot) {
        hookLists_[slot].clear();
        for (size_t i = 0; i < components_.size(); ++i)
            if (components_[i] && (hookMasks_[i] & kPassHooks[slot])) hookLists_[slot].push_back(static_cast<uint32_t>(i));
    }
    hookListsVersion_ = componentsVersion_;
}

// Caches the matches per type, empty results included, until the version changes. The returned
// reference is the cache itself: a later query for the same type, after a component came or went,
// refills it under a caller that is still iterating.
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

// Returns the earliest match in objects_ order. Inactive objects and those already queued for
// destruction are passed over, so a destroyed object stops being found at once although it exists
// until the end of the frame.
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

// Unlike find, this does not test whether the root is active. For "Canvas/Stick" the head is
// "Canvas" and "Stick" is looked up below it; if that fails, the search goes on to the next root
// named "Canvas".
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

// A positive delay is measured on the scaled clock: 2 seconds asked for at time 10 falls due at
// 12. The entry holds a Ref, so an object that goes earlier drops out by itself. Zero or negative
// delays queue the object for the next flushDestroys.
void Runtime::destroy(SceneObject& object, float delaySeconds) {
    if (delaySeconds > 0) {
        timedDestroys_.push_back({Ref<SceneObject>(&object), time_.time + delaySeconds});
        return;
    }
    // Keeps an object from entering the queue twice.
    if (object.destroyQueued_) return;
    object.destroyQueued_ = true;
    destroyQueue_.push_back(&object);
}

void Runtime::destroy(Component& component) {
    if (component.destroyQueued_) return;
    component.destroyQueued_ = true;
    componentDestroyQueue_.push_back(&component);
}

// Works in three passes: objects, then empty components, then fields. The result is in
// parent-before-child order, so its first entry is the copy of the original; instantiate relies on
// that. The copies are not part of the scene until adopt takes them.
std::vector<std::unique_ptr<SceneObject>> Runtime::cloneTree(const SceneObject& original, SceneObject* parent,
                                                             CloneMap& map) {
    std::vector<std::unique_ptr<SceneObject>> out;
    // First the objects, so references between them can be remapped.
    std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
    auto copyNode = [&](auto& self, const SceneObject& src, SceneObject* dstParent) -> void {
        auto dst = std::make_unique<SceneObject>(*this, src.name);
        dst->tag = src.tag;
        dst->layer = src.layer;
        dst->keepAcrossScenes = src.keepAcrossScenes;
        dst->activeSelf_ = src.activeSelf_;
        if (dstParent) dst->transform().setParent(dstParent, false);
        dst->transform().setLocalPosition(src.transform().localPosition());
        dst->transform().setLocalRotation(src.transform().localRotation());
        dst->transform().setLocalScale(src.transform().localScale());
        map.objects[&src] = dst.get();
        pairs.emplace_back(&src, dst.get());
        SceneObject* raw = dst.get();
        out.push_back(std::move(dst));
        for (const SceneObject* ch : src.transform().children())
            if (!ch->destroyQueued_) self(self, *ch, raw);
    };
    copyNode(copyNode, original, parent);
    // Then the components, field by field through the registry.
    for (auto& [src, dst] : pairs)
        for (const auto& c : src->components_) {
            // The field pass below must skip exactly the same components as this one, since it
            // pairs source and copy by position.
            if (c->destroyQueued_) continue;
            const TypeInfo* info = registry_.find(*c);
            if (!info) continue;  // not registered: cannot be copied
            Component& copy = dst->addComponent(info->factory());
            copy.enabled_ = c->enabled_;
        }
    // Fields wait until every component of the copy exists, because copying a component reference
    // looks the component up on the mapped object and would leave the reference empty if it were
    // not there yet.
    for (auto& [src, dst] : pairs) {
        size_t k = 0;
        for (const auto& c : src->components_) {
            if (c->destroyQueued_ || !registry_.find(*c)) continue;
            // k counts copied components only. With a source of A, an unregistered B and C, the
            // copy holds A and C, and C is found at index 1.
            Component& copy = *dst->components_[k++];
            for (const FieldInfo& f : registry_.find(*c)->fields)
                if (f.copy) f.copy(*c, copy, map);
        }
    }
    return out;
}

// With a parent, the copy keeps the original's local pose relative to that parent. The name is set
// before adopt, so hooks run by activation already see "SkidMark(Clone)" for an original named
// "SkidMark".
SceneObject& Runtime::instantiate(const SceneObject& original, SceneObject* parent) {
    CloneMap map;
    auto copy = cloneTree(original, parent, map);
    SceneObject& root = *copy.front();
    root.name = original.name + "(Clone)";
    if (!parent) {
        // Keep the original's world pose.
        root.transform().setLocalPosition(original.transform().position());
        root.transform().setLocalRotation(original.transform().rotation());
        root.transform().setLocalScale(original.transform().lossyScale());
    }
    adopt(std::move(copy));
    return root;
}

// The pose is applied after the copy has been adopted, so code that runs during activation still
// sees the original's pose.
SceneObject& Runtime::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation) {
    SceneObject& o = instantiate(original, nullptr);
    o.transform().setPosition(position);
    o.transform().setRotation(rotation);
    return o;
}

// Loads a template once and returns the stored original afterwards. The objects go to templates_
// without passing through adopt, so they are not in objects_ and the find functions do not see
// them. A file without exactly one root throws SceneError and nothing from it is stored.
SceneObject& Runtime::templateObject(std::string_view name) {
    for (auto& t : templates_)
        if (t->name == name && !t->transform().parent()) return *t;
    const std::filesystem::path file = settings_.assetDir / "Prefabs" / (std::string(name) + ".prefab.json");
    const Json j = SceneFile::read(file);
    auto built = SceneFile::build(*this, j, file.string());
    if (built.empty()) throw SceneError(file.string() + ": /objects: expected one root object, got none");
    SceneObject* root = built.front().get();
    size_t rootCount = 0;
    for (auto& o : built) {
        o->sceneId = 0;
        if (!o->transform().parent()) ++rootCount;
    }
    if (rootCount != 1) throw SceneError(file.string() + ": /objects: expected one root object, got " + std::to_string(rootCount));
    // The lookup above goes by name, so the root takes the requested name whatever the file calls
    // it; otherwise the next request would load the file again.
    root->name = std::string(name);
    for (auto& o : built) templates_.push_back(std::move(o));
    return *root;
}

// A tree placed under an inactive parent, or whose own root is inactive, gets no activation here.
void Runtime::activateTree(SceneObject& root) {
    if (root.activeInHierarchy()) root.propagateActivation(true);
}

// ---- scenes -------------------------------------------------------------------------------

std::filesystem::path Runtime::scenePath(const std::string& nameOrFile) const {
    // "Level1" becomes Scenes/Level1.scene.json under the data folder, while a name that already
    // ends in the suffix is used as a path unchanged. sceneNameOf does the reverse, turning either
    // path back into "Level1".
    const std::string suffix = ".scene.json";
    if (nameOrFile.size() > suffix.size() && nameOrFile.ends_with(suffix)) return nameOrFile;
    return settings_.assetDir / "Scenes" / (nameOrFile + suffix);
}

static std::string sceneNameOf(const std::filesystem::path& p) {
    std::string n = p.filename().string();
    const std::string suffix = ".scene.json";
    if (n.ends_with(suffix)) n.resize(n.size() - suffix.size());
    return n;
}

// The file is read and built before the old scene is touched, so a SceneError from either leaves
// the current scene running and reaches the caller. The swap frees objects immediately, so this
// must not be called while a pass is walking the components.
void Runtime::loadSceneNow(const std::string& nameOrFile) {
    const std::filesystem::path path = scenePath(nameOrFile);
    const Json j = SceneFile::read(path);
    auto built = SceneFile::build(*this, j, path.string());
    replaceScene(std::move(built), sceneNameOf(path));
}

// Only notes the request; finishSceneLoads acts on it at the end of the frame. A second call
// before then replaces the first.
void Runtime::loadScene(const std::string& nameOrFile) { pendingLoad_ = nameOrFile; }

// The caller and the pending entry share the returned object, which can be polled for progress,
// isDone, failed and error.
std::shared_ptr<AsyncLoad> Runtime::loadSceneAsync(const std::string& nameOrFile) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = nameOrFile;
    PendingAsync p;
    p.op = op;
    p.path = scenePath(nameOrFile);
    asyncLoads_.push_back(std::move(p));
    return op;
}

// Only roots are queued, because destroyNow takes their children along; a child marked
// keepAcrossScenes therefore goes with a root that is not.
void Runtime::replaceScene(std::vector<std::unique_ptr<SceneObject>> staged, const std::string& name) {
    // The old scene goes first, except what survives scene loads.
    for (auto& o : objects_)
        if (!o->keepAcrossScenes && !o->transform().parent() && !o->destroyQueued_) destroy(*o);
    flushDestroys();
    // Must come before adopt, which stamps this id on the new objects.
    ++sceneId_;
    sceneName_ = name;
    input_->reset();
    adopt(std::move(staged));
    log_.info("scene: loaded " + name);
}

std::vector<SceneObject*> Runtime::adopt(std::vector<std::unique_ptr<SceneObject>> staged) {
    // The tops of the staged trees: roots, or copies placed under an object already in the scene.
    std::vector<SceneObject*> tops;
    // Tops have to be picked before live_ is set below. For a staged Canvas with a child Stick,
    // only Canvas counts; once Canvas was live, Stick would look like a top too and be activated
    // twice.
    for (auto& o : staged)
        if (!o->transform().parent() || o->transform().parent()->live_) tops.push_back(o.get());
    for (auto& o : staged) {
        o->order_ = nextOrder_++;
        o->sceneId = sceneId_;
        o->live_ = true;
        for (auto& c : o->components_) registerComponent(*c);
        objects_.push_back(std::move(o));
    }
    // Activation waits until the whole batch is registered, so a hook can find any object of it.
    for (SceneObject* t : tops) activateTree(*t);
    return tops;
}

// Adds the file's objects to the current scene, replacing nothing, and returns the tops of the new
// trees.
std::vector<SceneObject*> Runtime::spawnFromJson(const Json& file, const std::string& fileLabel) {
    return adopt(SceneFile::build(*this, file, fileLabel));
}

namespace {
// The prefab names a parsed scene file starts objects from, at any depth.
void collectTemplates(const Json& node, std::vector<std::string>& out) {
    // Names may be listed more than once; templateObject returns the stored original for the
    // repeats.
    if (node.is_object()) {
        if (auto it = node.find("template"); it != node.end() && it->is_string()) out.push_back(it->get<std::string>());
        if (auto it = node.find("children"); it != node.end())
            for (const Json& c : *it) collectTemplates(c, out);
    }
}
} // namespace

void Runtime::advanceAsyncLoads() {
    // Reading, the templates and building each take a frame, and the bar is shown nearly full
    // for two more before the swap, so a loading screen moves in every frame it is up; the
    // objects are built here and started at the swap.
    for (auto& p : asyncLoads_) {
        // A failed load stays in the list, skipped here, until finishSceneLoads removes it.
        if (p.op->isDone) continue;
        try {
            if (p.stage == 0) {
                p.parsed = SceneFile::read(p.path);
                p.op->progress = 0.2f;
            } else if (p.stage == 1) {
                std::vector<std::string> names;
                if (auto it = p.parsed.find("objects"); it != p.parsed.end() && it->is_array())
                    for (const Json& n : *it) collectTemplates(n, names);
                for (const std::string& n : names) templateObject(n);
                p.op->progress = 0.4f;
            } else if (p.stage == 2) {
                p.built = SceneFile::build(*this, p.parsed, p.path.string());
                // The parsed file is no longer needed once the objects are built, so its memory is
                // released.
                p.parsed = Json();
                p.op->progress = 0.6f;
            } else if (p.stage == 3) {
                p.op->progress = 0.8f;
            } else if (p.stage == 4) {
                p.op->progress = 0.95f;
            }
        } catch (const SceneError& e) {
            p.op->failed = true;
            p.op->isDone = true;
            p.op->error = e.what();
            log_.error(std::string("scene load failed: ") + e.what());
        }
        // After the fifth advance the stage is 5, and finishSceneLoads swaps at the end of that
        // same frame. A load that has to let another go first keeps counting, which is why the
        // test there is for 5 or more.
        ++p.stage;
    }
}

void Runtime::finishSceneLoads() {
    for (auto it = asyncLoads_.begin(); it != asyncLoads_.end();) {
        if (it->op->isDone) {
            it = asyncLoads_.erase(it);
            continue;
        }
        if (it->stage >= 5) {
            // Taken out of the list before the swap, because hooks of the new scene may call
            // loadSceneAsync and grow asyncLoads_, which would invalidate the iterator.
            PendingAsync p = std::move(*it);
            it = asyncLoads_.erase(it);
            try {
                p.op->progress = 1.0f;
                p.op->isDone = true;
                replaceScene(std::move(p.built), sceneNameOf(p.path));
            } catch (const SceneError& e) {
                p.op->failed = true;
                p.op->isDone = true;
                p.op->error = e.what();
                log_.error(std::string("scene load failed: ") + e.what());
            }
            // A pending loadScene request is left in place and is looked at again next frame.
            return;  // one scene change per frame
        }
        ++it;
    }
    if (pendingLoad_) {
        const std::string name = *pendingLoad_;
        // Cleared before loading, so a loadScene made by the new scene's own hooks is kept for the
        // next frame.
        pendingLoad_.reset();
        try {
            loadSceneNow(name);
        } catch (const SceneError& e) {
            log_.error(std::string("scene load failed: ") + e.what());
        }
    }
}

// ---- calls --------------------------------------------------------------------------------

bool Runtime::call(Component& target, std::string_view method, const MethodArg& arg) {
    // False means that the type or the method is unknown. An argument of the wrong kind is dropped
    // inside the method wrapper, and the result is still true.
    const TypeInfo* info = registry_.find(target);
    const MethodInfo* m = info ? info->method(method) : nullptr;
    if (!m) {
        log_.error("call: " + std::string(target.typeName()) + " has no method " + std::string(method));
        return false;
    }
    m->call(target, arg);
    return true;
}

// The name is looked up when the call falls due, so a misspelt one is logged then, not here.
// Negative delays count as zero. A call with no delay made from onUpdate runs later in the same
// frame; one made from a delayed call waits for the next frame.
void Runtime::invoke(Component& target, std::string_view method, float delaySeconds, MethodArg arg) {
    delayed_.push_back({Ref<Component>(&target), std::string(method), std::move(arg),
                        time_.time + std::max(0.0f, delaySeconds), delayedSeq_++});
}

// The routine runs up to its first wait inside this call, so the caller sees its early effects on
// return. An empty Routine is ignored.
void Runtime::startRoutine(Component& owner, Routine routine) {
    if (!routine.valid()) return;
    RoutineSlot slot{Ref<Component>(&owner), std::move(routine), {}, 0};
    slot.wait = slot.routine.resume();
    fileRoutine(std::move(slot));
}

void Runtime::fileRoutine(RoutineSlot slot) {
    // Tested before done(), because a coroutine that threw also counts as finished and its error
    // would otherwise vanish unlogged.
    if (auto err = slot.routine.error()) {
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            log_.error(std::string("routine failed: ") + e.what());
        } catch (...) {
            log_.error("routine failed");
        }
        return;
    }
    if (slot.routine.done()) return;
    // The wait is counted from the current frame's time, not from the previous deadline, so
    // repeated waits in a loop each stretch to a frame boundary.
    if (slot.wait.kind == WaitKind::Seconds) slot.resumeAt = time_.time + slot.wait.seconds;
    routines_.push_back(std::move(slot));
}

void Runtime::stopRoutines(Component& owner) {
    std::erase_if(routines_, [&](const RoutineSlot& s) { return s.owner.rawUnchecked() == &owner; });
}

// May be called from other threads; the mutex guards just this queue. The function runs at the
// start of the next frame, in posting order.
void Runtime::postToMainThread(std::function<void()> fn) {
    std::lock_guard lock(mainThreadMutex_);
    mainThreadQueue_.push_back(std::move(fn));
}

void Runtime::setApplicationPaused(bool paused) {
    forEachLive([&](Component& c) { c.onApplicationPause(paused); });
}

// ---- the frame ----------------------------------------------------------------------------

void Runtime::startPending() {
    // Components enabled during a start run start at the beginning of the next frame.
    std::vector<Component*> queue;
    queue.swap(startQueue_);
    // Components destroyed while queued were replaced by null, and the sort below dereferences
    // every entry.
    std::erase(queue, nullptr);
    std::sort(queue.begin(), queue.end(), [](Component* a, Component* b) { return a->order_ < b->order_; });
    for (Component* c : queue) {
        // Cleared even when the start is skipped, so a component disabled before its start can be
        // queued again when it is next enabled.
        c->startQueued_ = false;
        if (c->started_ || c->destroyQueued_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->onStart();
    }
}

void Runtime::physicsSteps() {
    // Steps are counted as integers against the scaled clock, so long rides do not drift.
    const double dt = Time::kFixedDeltaTime;
    // If the fixed step were 0.02 and the clock stood at 0.05 with none done, this would run two
    // steps and leave 0.01 for later frames. While the scaled clock stands still, no step runs.
    while ((time_.physicsSteps + 1) * dt <= time_.time + kTimeEpsilon) {
        time_.inPhysicsStep = true;
        forEachWithHook(0, [](Component& c) { c.onPhysicsStep(); });
        physics_->step(Time::kFixedDeltaTime);
        time_.inPhysicsStep = false;
        ++time_.physicsSteps;
    }
}

// Calls that are due are moved out first, so an invoke made by one of them can append to delayed_
// without disturbing the loop. Equal due times run in the order they were requested.
void Runtime::runDelayedCalls() {
    std::vector<Delayed> due;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (it->due <= time_.time + kTimeEpsilon) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Delayed& a, const Delayed& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (Delayed& d : due)
        if (Component* c = d.target.get(); c && !c->destroyQueued_) call(*c, d.method, d.arg);
}

// Picks the ready routines first and resumes them afterwards, so one that waits for the next frame
// again is not resumed twice in a pass. Routines whose owner is gone or queued for destruction are
// dropped.
void Runtime::resumeRoutines(WaitKind kind) {
    std::vector<RoutineSlot> ready;
    for (auto it = routines_.begin(); it != routines_.end();) {
        Component* owner = it->owner.get();
        if (!owner || owner->destroyQueued_) {
            it = routines_.erase(it);
            continue;
        }
        // A routine on an inactive object stays filed and resumes once the object is active again,
        // even if its deadline passed meanwhile. Disabling just the component does not hold it
        // back.
        const bool due = it->wait.kind == kind &&
                         (kind != WaitKind::Seconds || it->resumeAt <= time_.time + kTimeEpsilon) &&
                         owner->object().activeInHierarchy();
        if (due) {
            ready.push_back(std::move(*it));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
    for (RoutineSlot& s : ready) {
        s.wait = s.routine.resume();
        fileRoutine(std::move(s));
    }
}

// Ends an object's life but leaves its memory in objects_ until flushDestroys sweeps it. Children
// go first, walked through a copy of the list because each child detaches itself from it.
void Runtime::destroyNow(SceneObject& o) {
    for (SceneObject* ch : std::vector<SceneObject*>(o.transform().children())) destroyNow(*ch);
    for (auto& c : o.components_) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    }
    for (auto& c : o.components_) {
        if (o.live_) c->onDestroy();
        // Comes after onDestroy, so a routine started in that hook is removed as well.
        stopRoutines(*c);
        c->life_.reset();
        // Nulled rather than erased, which keeps the indices in the hook lists and hookMasks_
        // aligned.
        std::replace(components_.begin(), components_.end(), c.get(), static_cast<Component*>(nullptr));
        // Enabled during the last start pass and not started yet: it must not start now.
        if (c->startQueued_) std::replace(startQueue_.begin(), startQueue_.end(), c.get(), static_cast<Component*>(nullptr));
    }
    ++componentsVersion_;
    o.life_.reset();
    o.destroyQueued_ = true;
    if (SceneObject* p = o.transform().parent()) p->transform().detachChild(&o);
    o.transform().parent_ = nullptr;
    o.transform().children_.clear();
    componentsDirty_ = true;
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
    // Hooks may destroy more while this runs, so it repeats until both queues stay empty.
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Component* c : comps) {
            // The component's object may have been destroyed in an earlier round. Its memory is
            // still there because objects_ is swept after the loop, and the missing life_ marks it
            // as already handled.
            if (!c->life_) continue;
            SceneObject& o = c->object();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            if (o.live_) c->onDestroy();
            stopRoutines(*c);
            std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
            if (c->startQueued_) std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
            ++componentsVersion_;
            // This frees the component, so its entries in components_ and startQueue_ have to be
            // nulled first.
            std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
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

// Closes the gaps left by destroyed components while keeping the order of the rest. With A, null,
// C the entry for C moves from index 2 to 1 and its hook mask moves with it, so the version is
// raised to discard lists holding old indices.
void Runtime::compactComponents() {
    std::erase(startQueue_, nullptr);
    if (compactedVersion_ == componentsVersion_) return;  // nothing came or went
    ++componentsVersion_;  // indices move
    compactedVersion_ = componentsVersion_;
    ++compactions_;
    size_t kept = 0;
    for (size_t i = 0; i < components_.size(); ++i)
        if (components_[i]) {
            components_[kept] = components_[i];
            hookMasks_[kept] = hookMasks_[i];
            ++kept;
        }
    components_.resize(kept);
    hookMasks_.resize(kept);
}

void Runtime::frame(float unscaledDeltaTime) {
    log_.setFrame(time_.frameCount);
    {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard lock(mainThreadMutex_);
            // Swapped out under the lock and run without it, so a posted function may itself post;
            // that one runs next frame.
            posted.swap(mainThreadQueue_);
        }
        for (auto& fn : posted) fn();
    }

    // 1. input
    if (beforePoll_) beforePoll_(*this);
    // The cap limits how far one long stall can advance the clock, and with it the number of
    // physics steps that follow.
    time_.unscaledDeltaTime = std::min(unscaledDeltaTime, Time::kMaxDeltaTime);
    // With timeScale at 0 the scaled clock stops, holding physics and timed waits, while updates,
    // next-frame routines and the unscaled clock go on.
    time_.frameDeltaTime = time_.unscaledDeltaTime * time_.timeScale;
    time_.time += time_.frameDeltaTime;
    time_.unscaledTime += time_.unscaledDeltaTime;
    input_->poll(time_.unscaledDeltaTime);

    // 2. starts
    startPending();

    // 3. physics, then updates
    physicsSteps();
    forEachWithHook(1, [](Component& c) { c.onUpdate(); });

    // 4. pointers
    ui_->routePointers();

    // 5. delayed calls, tweens, routines
    runDelayedCalls();
    tweens_->update(time_.frameDeltaTime);
    // Runs before the Seconds pass, so a routine resumed here that then waits zero seconds
    // continues in the same frame.
    resumeRoutines(WaitKind::NextFrame);
    resumeRoutines(WaitKind::Seconds);
    advanceAsyncLoads();

    // 6. animation (animators evaluate here, then their onIk hooks run)

    // 7. late updates
    forEachWithHook(2, [](Component& c) { c.onLateUpdate(); });

    // 8. GUI pass, then drawing
    gui_->beginFrame(settings_.screenWidth, settings_.screenHeight);
    forEachWithHook(3, [](Component& c) { c.onGui(); });
    if (drawer_) drawer_(*this);

    // 9. end of frame
    resumeRoutines(WaitKind::EndOfFrame);
    // Follows the end-of-frame routines so that what they destroy goes this frame, and precedes
    // the scene change so that it starts from a settled object list.
    flushDestroys();
    finishSceneLoads();
    // Driven by unscaled time, so audio keeps updating while the game clock is stopped.
    audio_->update(time_.unscaledDeltaTime);
    store_->commitFrame();
    ++time_.frameCount;
}

} // namespace engine
