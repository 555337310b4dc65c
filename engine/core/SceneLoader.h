#pragma once
// The scene loads a runtime has under way: one asked for at the end of the frame, and those
// built in the background over several frames while the current scene runs. The runtime steps
// them (FramePass.h: BackgroundLoads, SceneLoads) and does the replacing.
#include "engine/core/Json.h"
#include "engine/core/SceneObject.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Log;
class Runtime;

// An asynchronous scene load: progress goes from 0 to 1 over several frames while the current
// scene keeps running; the new scene replaces it at the end of the frame in which it is done.
struct AsyncLoad {
    std::string scene;
    float progress = 0;  // 0..1
    bool isDone = false;
    bool failed = false;
    std::string error;
};

// assetDir/Scenes/<name>.scene.json, or the file itself when given one.
std::filesystem::path scenePathIn(const std::filesystem::path& assetDir, const std::string& nameOrFile);
// The scene's name: the file name without ".scene.json".
std::string sceneNameOf(const std::filesystem::path& file);

class SceneLoader {
public:
    explicit SceneLoader(Log& log) : log_(log) {}

    void loadAtEndOfFrame(const std::string& nameOrFile) { pending_ = nameOrFile; }
    std::shared_ptr<AsyncLoad> loadInBackground(const std::string& nameOrFile, std::filesystem::path file);
    // One stage of each background load: reading, the templates, building, then two frames of
    // a nearly full bar, so a loading screen moves in every frame it is up.
    void advance(Runtime& runtime);
    // At the end of the frame: a finished background load replaces the scene (one change a
    // frame), else the load asked for. A bad file is logged and changes nothing.
    void finish(Runtime& runtime);

private:
    struct Background {
        std::shared_ptr<AsyncLoad> op;
        int stage = 0;
        Json parsed;
        std::vector<std::unique_ptr<SceneObject>> built;  // built, not yet part of the scene
        std::filesystem::path path;
    };
    void fail(AsyncLoad& op, const std::string& what);

    Log& log_;
    std::optional<std::string> pending_;
    std::vector<Background> background_;
};

}  // namespace engine
