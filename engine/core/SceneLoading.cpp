// Scenes and copies of objects:
//   scene paths and names
//   loads: at once, at the end of the frame, in the background over several frames
//   replacing the scene, and adopting built objects into it
//   templates (prefabs), cloning and instantiating
#include "engine/core/Runtime.h"
#include "engine/core/SceneFile.h"
#include "engine/core/TemplateNesting.h"

namespace engine {

std::filesystem::path Runtime::scenePath(const std::string& nameOrFile) const {
    const std::string suffix = ".scene.json";
    // A name with something before .scene.json is taken as a path and returned as it is; "Level1"
    // becomes Scenes/Level1.scene.json under the asset directory.
    if (nameOrFile.size() > suffix.size() && nameOrFile.ends_with(suffix)) return nameOrFile;
    return settings_.assetDir / "Scenes" / (nameOrFile + suffix);
}

static std::string sceneNameOf(const std::filesystem::path& p) {
    std::string n = p.filename().string();
    const std::string suffix = ".scene.json";
    if (n.ends_with(suffix)) n.resize(n.size() - suffix.size());
    return n;
}

// Reads and builds the new scene in full before replaceScene touches the running one, so a bad
// file throws SceneError and the current scene stays.
void Runtime::loadSceneNow(const std::string& nameOrFile) {
    const std::filesystem::path path = scenePath(nameOrFile);
    const Json j = SceneFile::read(path);
    auto built = SceneFile::build(*this, j, path.string());
    replaceScene(std::move(built), sceneNameOf(path));
}

// Only records the request; finishSceneLoads carries it out. A second call before then replaces
// the first.
void Runtime::loadScene(const std::string& nameOrFile) { pendingLoad_ = nameOrFile; }

std::shared_ptr<AsyncLoad> Runtime::loadSceneAsync(const std::string& nameOrFile) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = nameOrFile;
    PendingAsync p;
    p.op = op;
    p.path = scenePath(nameOrFile);
    asyncLoads_.push_back(std::move(p));
    return op;
}

namespace {
// The prefab names a parsed scene file starts objects from, at any depth.
void collectTemplates(const Json& node, std::vector<std::string>& out) {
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
        if (p.op->isDone) continue;
        try {
            if (p.stage == 0) {
                p.parsed = SceneFile::read(p.path);
                p.op->progress = 0.2f;
            } else if (p.stage == 1) {
                std::vector<std::string> names;
                if (auto it = p.parsed.find("objects"); it != p.parsed.end() && it->is_array())
                    for (const Json& n : *it) collectTemplates(n, names);
                // Loads the templates ahead, so the build in the next stage finds them in
                // templates_ and does not have to read their files.
                for (const std::string& n : names) templateObject(n);
                p.op->progress = 0.4f;
            } else if (p.stage == 2) {
                p.built = SceneFile::build(*this, p.parsed, p.path.string());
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
        // After stage 4 the count reaches 5, the value finishSceneLoads waits for. A failed load
        // is counted too, but its isDone keeps it from running again.
        ++p.stage;
    }
}

// Makes at most one scene change per call. Ready background loads go first; after such a swap the
// function returns, and a request from loadScene waits for the next call.
void Runtime::finishSceneLoads() {
    for (auto it = asyncLoads_.begin(); it != asyncLoads_.end();) {
        if (it->op->isDone) {
            it = asyncLoads_.erase(it);
            continue;
        }
        if (it->stage >= 5) {
            // Taken out of the list before the swap, because hooks run by replaceScene may call
            // loadSceneAsync and change asyncLoads_ under the iterator.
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
            return;  // one scene change per frame
        }
        ++it;
    }
    if (pendingLoad_) {
        // Copied and cleared before loading, so that a loadScene call made by a hook during the
        // load is kept for the next call.
        const std::string name = *pendingLoad_;
        pendingLoad_.reset();
        try {
            loadSceneNow(name);
        } catch (const SceneError& e) {
            log_.error(std::string("scene load failed: ") + e.what());
        }
    }
}

void Runtime::replaceScene(std::vector<std::unique_ptr<SceneObject>> staged, const std::string& name) {
    // The old scene goes first, except what survives scene loads.
    for (auto& o : objects_)
        if (!o->keepAcrossScenes && !o->transform().parent() && !o->destroyQueued_) destroy(*o);
    // The old objects are flushed before the scene id changes, systems hear of the change between
    // the old and the new objects, and only then does adopt() register and activate the staged
    // ones.
    flushDestroys();
    ++sceneId_;
    sceneName_ = name;
    eachSystem([&](System& s) { s.sceneReplaced(*this); });
    adopt(std::move(staged));
    log_.info("scene: loaded " + name);
}

std::vector<SceneObject*> Runtime::adopt(std::vector<std::unique_ptr<SceneObject>> staged) {
    // The tops of the staged trees: roots, or copies placed under an object already in the scene.
    std::vector<SceneObject*> tops;
    // Worked out before the loop below sets live_. For a staged root A with child B, A is a top
    // and B is not, since A is not live yet; after the loop B would also pass the test and go to
    // activateTree a second time.
    for (auto& o : staged)
        if (!o->transform().parent() || o->transform().parent()->live_) tops.push_back(o.get());
    // Registers every staged object and component before any tree is activated, so a hook can
    // already find the rest of the new objects.
    for (auto& o : staged) {
        o->order_ = nextOrder_++;
        o->sceneId = sceneId_;
        o->live_ = true;
        for (auto& c : o->components_) registerComponent(*c);
        objects_.push_back(std::move(o));
    }
    for (SceneObject* t : tops) activateTree(*t);
    return tops;
}

std::vector<SceneObject*> Runtime::spawnFromJson(const Json& file, const std::string& fileLabel) {
    return adopt(SceneFile::build(*this, file, fileLabel));
}

// Returns the loaded template if a root of that name is there, or else reads and builds its file.
// Inner objects with the same name are skipped.
SceneObject& Runtime::templateObject(std::string_view name) {
    for (auto& t : templates_)
        if (t->name == name && !t->transform().parent()) return *t;
    const std::filesystem::path file = settings_.assetDir / "Prefabs" / (std::string(name) + ".prefab.json");
    const TemplateNesting nesting(templatesLoading_, name, file.string());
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
    // Templates are looked up by root name, so the requested name replaces the one in the JSON.
    root->name = std::string(name);
    // Stored without adopt(), so they stay not live and activation does not run their hooks.
    for (auto& o : built) templates_.push_back(std::move(o));
    return *root;
}

// Copies in three passes: objects, then components, then fields. By the last pass every
// counterpart exists and map is complete, so f.copy can point a reference inside the tree at the
// copy. The result is in depth-first order with the root first, which callers rely on.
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
            if (c->destroyQueued_) continue;
            const TypeInfo* info = registry_.find(*c);
            if (!info) continue;  // not registered: cannot be copied
            Component& copy = dst->addComponent(info->factory());
            copy.enabled_ = c->enabled_;
        }
    for (auto& [src, dst] : pairs) {
        size_t k = 0;
        for (const auto& c : src->components_) {
            // Must skip the same components as the pass above, or k loses step. With A, a queued B
            // and C, the copy holds A and C, so the copy of C is found at k = 1.
            if (c->destroyQueued_ || !registry_.find(*c)) continue;
            Component& copy = *dst->components_[k++];
            for (const FieldInfo& f : registry_.find(*c)->fields)
                if (f.copy) f.copy(*c, copy, map);
        }
    }
    return out;
}

SceneObject& Runtime::instantiate(const SceneObject& original, SceneObject* parent) {
    CloneMap map;
    auto copy = cloneTree(original, parent, map);
    SceneObject& root = *copy.front();
    root.name = original.name + "(Clone)";
    // Under a parent the copy keeps the original's local pose instead.
    if (!parent) {
        // Keep the original's world pose.
        root.transform().setLocalPosition(original.transform().position());
        root.transform().setLocalRotation(original.transform().rotation());
        root.transform().setLocalScale(original.transform().lossyScale());
    }
    // Name and pose are set before this, as adopt() may run hooks that read them. The reference
    // stays valid because only the owning pointers move.
    adopt(std::move(copy));
    return root;
}

SceneObject& Runtime::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation) {
    SceneObject& o = instantiate(original, nullptr);
    o.transform().setPosition(position);
    o.transform().setRotation(rotation);
    return o;
}

} // namespace engine
