#pragma once
// Scene and template files parsed once and kept by path, for a process that builds the same
// scenes over and over (each ride checked on the leaderboard server loads them afresh). A
// runtime given one builds from it; a file it does not hold is read as usual.
#include "engine/core/Json.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace engine {

class SceneFileCache {
public:
    // Every readable scene under assetDir/Scenes and template under assetDir/Prefabs; a file
    // that does not parse is left out, so loading it says what is wrong with it as always.
    static std::shared_ptr<const SceneFileCache> preload(const std::filesystem::path& assetDir);

    // The parsed file, or null when it is not held.
    const Json* find(const std::filesystem::path& file) const;
    size_t size() const { return files_.size(); }

private:
    std::map<std::string, Json, std::less<>> files_;  // by lexically normal path
};

// The file from `cache` when it holds it, else read into `holder`; throws SceneError naming the
// file when it cannot be read.
const Json& readSceneFile(const SceneFileCache* cache, const std::filesystem::path& file, Json& holder);

}  // namespace engine
