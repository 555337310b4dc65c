// Scenes built from files parsed once and kept give the same objects, fields and all, as scenes
// read from their files.
#include "app/Runner.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneFileCache.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

using engine::Json;

// Appends one entry for the object and then its children's, depth first, into a single flat array.
// The path keeps each object's place in the tree, and since arrays compare in order, a changed
// order of siblings or components counts as a difference too.
void describe(engine::Runtime& rt, const engine::SceneObject& o, Json& out) {
    Json components = Json::array();
    for (const auto& c : o.components()) {
        Json fields = Json::object();
        // A component whose type the registry does not know is still listed, with empty fields.
        // Fields without a getter cannot be read and are left out.
        if (const engine::TypeInfo* t = rt.registry().find(*c))
            for (const engine::FieldInfo& f : t->fields)
                if (f.get) fields[f.name] = f.get(*c);
        components.push_back({{"type", std::string(c->typeName())}, {"fields", fields}});
    }
    const auto& t = o.transform();
    out.push_back({{"path", o.path()},
                   {"active", o.activeSelf()},
                   {"position", {t.position().x, t.position().y, t.position().z}},
                   {"components", components}});
    for (const engine::SceneObject* child : t.children()) describe(rt, *child, out);
}

// Builds the scene in a runtime of its own, which is gone on return; the result holds only Json
// values, so it outlives the objects it describes. A null cache gives the plain load.
Json sceneAfterLoad(const std::shared_ptr<const engine::SceneFileCache>& cache, const std::string& scene) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true, cache);
    rt->loadSceneNow(scene);
    Json out = Json::array();
    for (const engine::SceneObject* root : rt->roots()) describe(*rt, *root, out);
    return out;
}

TEST(SceneFileCache, ScenesBuiltFromKeptFilesAreTheScenesReadFromTheirFiles) {
    const auto cache = engine::SceneFileCache::preload(app::defaultAssetDir());
    EXPECT_NE(cache->find(app::defaultAssetDir() / "Scenes" / "GamePlay.scene.json"), nullptr);
    // The same folder spelled by a detour must still find the kept file.
    EXPECT_NE(cache->find(app::defaultAssetDir() / "Scenes/../Scenes/MainMenu.scene.json"), nullptr);
    for (const char* scene : {"GamePlay", "MainMenu"}) {
        SCOPED_TRACE(scene);
        const Json plain = sceneAfterLoad(nullptr, scene);
        const Json kept = sceneAfterLoad(cache, scene);
        // Keeps two empty or nearly empty scenes from passing as equal.
        EXPECT_GT(plain.size(), 50u);
        // The message is built only when the check fails. That matters, as equal scenes have an
        // empty diff and front() would have no element to give.
        EXPECT_TRUE(plain == kept) << "the first difference: " << Json::diff(plain, kept).front().dump();
    }
}

// A file the cache has not got, or holds broken, is read, and its faults named, as always.
TEST(SceneFileCache, AFileNotKeptIsReadFromTheDisk) {
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wheelie-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Scenes");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // preload looks.
    std::ofstream(dir / "Scenes" / "Broken.scene.json") << "{ objects: ";
    const auto cache = engine::SceneFileCache::preload(dir);
    // Preloading passes over the broken file without throwing; the error comes only when the file
    // is asked for.
    EXPECT_EQ(cache->size(), 0u);
    Json holder;
    try {
        engine::readSceneFile(cache.get(), dir / "Scenes" / "Broken.scene.json", holder);
        ADD_FAILURE() << "a broken scene was read";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("Broken.scene.json"), std::string::npos) << e.what();
    }
    // Written after the preload, so the cache cannot hold it.
    std::ofstream(dir / "Scenes" / "Late.scene.json") << R"({"objects": []})";
    EXPECT_EQ(engine::readSceneFile(cache.get(), dir / "Scenes" / "Late.scene.json", holder),
              Json::parse(R"({"objects": []})"));
    std::filesystem::remove_all(dir);
}

}  // namespace
