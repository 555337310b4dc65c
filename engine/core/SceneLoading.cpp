// Scenes and copies of objects:
//   loads at once (the later and background ones are SceneLoader's)
//   replacing the scene, and adopting built objects into it
//   templates (prefabs), cloning and instantiating
#include "engine/core/Runtime.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneFileCache.h"
#include "engine/core/TemplateNesting.h"

namespace engine {

std::filesystem::path Runtime::scenePath(const std::string& nameOrFile) const {
    return scenePathIn(settings_.assetDir, nameOrFile);
}

// The new objects are built in full before replaceScene is called, so a bad file throws with the
// old scene still in place. The local Json must live as long as j, which refers to it when the
// cache has no copy.
void Runtime::loadSceneNow(const std::string& nameOrFile) {
    const std::filesystem::path path = scenePath(nameOrFile);
    Json read;
    const Json& j = readSceneFile(settings_.sceneFiles.get(), path, read);
    auto built = SceneFile::build(*this, j, path.string());
    replaceScene(std::move(built), sceneNameOf(path));
}

void Runtime::loadScene(const std::string& nameOrFile) { loader_.loadAtEndOfFrame(nameOrFile); }

std::shared_ptr<AsyncLoad> Runtime::loadSceneAsync(const std::string& nameOrFile) {
    return loader_.loadInBackground(nameOrFile, scenePath(nameOrFile));
}

// Only roots have keepAcrossScenes checked here, so the flag on a child has no say in this loop.
// Systems are told after the old objects are flushed and before the new ones are adopted.
void Runtime::replaceScene(std::vector<std::unique_ptr<SceneObject>> staged, const std::string& name) {
    // The old scene goes first, except what survives scene loads.
    for (auto& o : objects_)
        if (!o->keepAcrossScenes && !o->transform().parent() && !o->destroyQueued_) destroy(*o);
    flushDestroys();
    // Raised before adopt, which stamps it on the new objects; survivors keep the id they already
    // had.
    ++sceneId_;
    sceneName_ = name;
    eachSystem([&](System& s) { s.sceneReplaced(*this); });
    adopt(std::move(staged));
    log_.info("scene: loaded " + name);
}

std::vector<SceneObject*> Runtime::adopt(std::vector<std::unique_ptr<SceneObject>> staged) {
    // The tops of the staged trees: roots, or copies placed under an object already in the scene.
    std::vector<SceneObject*> tops;
    // Must run before the next loop sets live_. With a staged root A and its child B, only A
    // counts now; once A is live, B would pass the parent test as well and be listed as a top of
    // its own.
    for (auto& o : staged)
        if (!o->transform().parent() || o->transform().parent()->live_) tops.push_back(o.get());
    for (auto& o : staged) {
        o->order_ = nextOrder_++;
        o->sceneId = sceneId_;
        o->live_ = true;
        for (auto& c : o->components_) registerComponent(*c);
        objects_.push_back(std::move(o));
    }
    // Activation waits until the whole batch is registered, so a hook that looks for another
    // object of the batch finds it in place.
    for (SceneObject* t : tops) activateTree(*t);
    return tops;
}

std::vector<SceneObject*> Runtime::spawnFromJson(const Json& file, const std::string& fileLabel) {
    return adopt(SceneFile::build(*this, file, fileLabel));
}

// Returns the held template or builds it on first use. The search skips objects with a parent,
// because templates_ also holds the children of each template. Nothing is stored until the root
// count checks out, so a failed file is tried again at the next request.
SceneObject& Runtime::templateObject(std::string_view name) {
    for (auto& t : templates_)
        if (t->name == name && !t->transform().parent()) return *t;
    const std::filesystem::path file = settings_.assetDir / "Prefabs" / (std::string(name) + ".prefab.json");
    // Lives until the function returns and so spans the build, which calls back into this function
    // when a node of the template names a template itself.
    const TemplateNesting nesting(templatesLoading_, name, file.string());
    Json read;
    const Json& j = readSceneFile(settings_.sceneFiles.get(), file, read);
    auto built = SceneFile::build(*this, j, file.string());
    if (built.empty()) throw SceneError(file.string() + ": /objects: expected one root object, got none");
    SceneObject* root = built.front().get();
    size_t rootCount = 0;
    for (auto& o : built) {
        o->sceneId = 0;
        if (!o->transform().parent()) ++rootCount;
    }
    if (rootCount != 1)
        throw SceneError(file.string() + ": /objects: expected one root object, got " + std::to_string(rootCount));
    // The search above compares this name, so the root takes the requested one whatever the JSON
    // says: a root "Body" in Bike.prefab.json becomes "Bike". Otherwise later requests would miss
    // it and build it again.
    root->name = std::string(name);
    for (auto& o : built) templates_.push_back(std::move(o));
    return *root;
}

// Works in three passes: objects, then factory-made components, then field values, so every copy
// exists before any field is filled. The result is not live until adopted. Parents come before
// children and front() is the copied root, which instantiate and the scene builder rely on.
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
        // Counts only the components that were copied, so the skip tests must match those of the
        // loop before. With A, an unregistered B and C, the copy holds A and C: A pairs with index
        // 0, B is passed over and C pairs with index 1.
        size_t k = 0;
        for (const auto& c : src->components_) {
            if (c->destroyQueued_ || !registry_.find(*c)) continue;
            Component& copy = *dst->components_[k++];
            for (const FieldInfo& f : registry_.find(*c)->fields)
                if (f.copy) f.copy(*c, copy, map);
        }
    }
    return out;
}

// Given a parent, the copy keeps the original's local pose under it; without one it becomes a
// root. The reference to the root stays valid after the move, because adopt takes over the
// unique_ptr and the object itself stays where it is.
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

// No parent is passed, so the copy is a root and its scale comes from the original's world scale.
// The given pose is applied once adopt is done.
SceneObject& Runtime::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation) {
    SceneObject& o = instantiate(original, nullptr);
    o.transform().setPosition(position);
    o.transform().setRotation(rotation);
    return o;
}

}  // namespace engine
