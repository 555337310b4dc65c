/*
 * Parses the scene and template files under an asset directory once and hands out the results by
 * path, reading from disk whatever the cache does not hold.
 */
#include "engine/core/SceneFileCache.h"

#include "engine/core/SceneError.h"
#include "engine/core/SceneFile.h"

namespace engine {

std::shared_ptr<const SceneFileCache> SceneFileCache::preload(const std::filesystem::path& assetDir) {
    auto cache = std::make_shared<SceneFileCache>();
    const std::pair<const char*, const char*> kinds[] = {{"Scenes", ".scene.json"}, {"Prefabs", ".prefab.json"}};
    for (const auto& [folder, suffix] : kinds) {
        std::error_code ec;
        // With the error_code form, a missing folder yields no entries instead of throwing.
        for (auto it = std::filesystem::recursive_directory_iterator(assetDir / folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file() || !it->path().filename().string().ends_with(suffix)) continue;
            try {
                cache->files_.emplace(it->path().lexically_normal().string(), SceneFile::read(it->path()));
            } catch (const SceneError&) {}
        }
    }
    return cache;
}

const Json* SceneFileCache::find(const std::filesystem::path& file) const {
    const auto it = files_.find(file.lexically_normal().string());
    return it == files_.end() ? nullptr : &it->second;
}

// The result refers either into the cache or to holder, so whichever it is must outlive its use;
// holder stays untouched on a hit.
const Json& readSceneFile(const SceneFileCache* cache, const std::filesystem::path& file, Json& holder) {
    if (cache)
        if (const Json* j = cache->find(file)) return *j;
    holder = SceneFile::read(file);
    return holder;
}

}  // namespace engine
