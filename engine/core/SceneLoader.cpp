/*
 * Steps scene loads over several frames and hands the finished objects to the runtime for the
 * swap. A background load joins a list, advance moves each entry one stage per call, and finish
 * swaps in at most one entry that has passed the last stage. A plain load is only a remembered
 * name, which finish handles when it has swapped in no background load in that call. Callers watch
 * a background load through a shared AsyncLoad, which also carries its error.
 */
#include "engine/core/SceneLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneError.h"
#include "engine/core/SceneFile.h"

namespace engine {

namespace {

const std::string kSceneSuffix = ".scene.json";

// The prefab names a parsed scene file starts objects from, at any depth.
void collectTemplates(const Json& node, std::vector<std::string>& out) {
    if (node.is_object()) {
        if (auto it = node.find("template"); it != node.end() && it->is_string()) out.push_back(it->get<std::string>());
        if (auto it = node.find("children"); it != node.end())
            for (const Json& c : *it) collectTemplates(c, out);
    }
}

}  // namespace

// "Town" becomes assetDir/Scenes/Town.scene.json, while a longer string that ends in the suffix is
// used as it stands, without assetDir in front.
std::filesystem::path scenePathIn(const std::filesystem::path& assetDir, const std::string& nameOrFile) {
    if (nameOrFile.size() > kSceneSuffix.size() && nameOrFile.ends_with(kSceneSuffix)) return nameOrFile;
    return assetDir / "Scenes" / (nameOrFile + kSceneSuffix);
}

std::string sceneNameOf(const std::filesystem::path& file) {
    std::string n = file.filename().string();
    if (n.ends_with(kSceneSuffix)) n.resize(n.size() - kSceneSuffix.size());
    return n;
}

std::shared_ptr<AsyncLoad> SceneLoader::loadInBackground(const std::string& nameOrFile, std::filesystem::path file) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = nameOrFile;
    Background b;
    b.op = op;
    b.path = std::move(file);
    background_.push_back(std::move(b));
    return op;
}

// Setting isDone along with failed makes advance skip the entry and finish drop it.
void SceneLoader::fail(AsyncLoad& op, const std::string& what) {
    op.failed = true;
    op.isDone = true;
    op.error = what;
    log_.error("scene load failed: " + what);
}

// An entry needs five calls, stages 0 to 4, with progress 0.2, 0.4, 0.6, 0.8 and 0.95, before
// finish accepts it.
void SceneLoader::advance(Runtime& runtime) {
    // The objects are built here and started at the swap.
    for (Background& b : background_) {
        if (b.op->isDone) continue;
        try {
            if (b.stage == 0) {
                b.parsed = SceneFile::read(b.path);
                b.op->progress = 0.2f;
            } else if (b.stage == 1) {
                std::vector<std::string> names;
                if (auto it = b.parsed.find("objects"); it != b.parsed.end() && it->is_array())
                    for (const Json& n : *it) collectTemplates(n, names);
                // Has the runtime hold these templates ahead of time, so the build in the next
                // stage finds them ready to copy.
                for (const std::string& n : names) runtime.templateObject(n);
                b.op->progress = 0.4f;
            } else if (b.stage == 2) {
                b.built = SceneFile::build(runtime, b.parsed, b.path.string());
                b.parsed = Json();
                b.op->progress = 0.6f;
            } else if (b.stage == 3) {
                b.op->progress = 0.8f;
            } else if (b.stage == 4) {
                b.op->progress = 0.95f;
            }
        } catch (const SceneError& e) {
            fail(*b.op, e.what());
        }
        ++b.stage;
    }
}

void SceneLoader::finish(Runtime& runtime) {
    for (auto it = background_.begin(); it != background_.end();) {
        if (it->op->isDone) {
            it = background_.erase(it);
            continue;
        }
        if (it->stage >= 5) {
            // Taken out of the list before the swap, because code that runs during it may start
            // another background load and so invalidate the iterator.
            Background b = std::move(*it);
            background_.erase(it);
            try {
                b.op->progress = 1.0f;
                b.op->isDone = true;
                runtime.replaceScene(std::move(b.built), sceneNameOf(b.path));
            } catch (const SceneError& e) {
                fail(*b.op, e.what());
            }
            return;  // one scene change per frame
        }
        ++it;
    }
    if (pending_) {
        const std::string name = *pending_;
        // Cleared before loading, so that a loadScene call made while the new scene starts is kept
        // for the next finish.
        pending_.reset();
        try {
            runtime.loadSceneNow(name);
        } catch (const SceneError& e) {
            log_.error(std::string("scene load failed: ") + e.what());
        }
    }
}

}  // namespace engine
