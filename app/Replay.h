#pragma once
// A replay: everything that shapes a run, so that playing it again gives the same ride and the
// same trace. It holds the game data's fingerprint, the first scene, the screen size, the
// process-wide selections and the store as the run began, the scripted actions that are not
// input (clicks, calls, scene loads), and for every frame its frame time and the raw input fed
// before it. Stored as JSON.
#include "app/InputScript.h"
#include "engine/core/Json.h"
#include "engine/input/InputEvent.h"

#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct ReplayFrame {
    float dt = 0;  // s, unscaled, as the frame ran
    std::vector<engine::InputEvent> input;
    int width = 0, height = 0;  // pixels: the screen was resized before this frame; 0 = not
};

// The frame clock as the recording began: a ride recorded after minutes of menus starts with
// the clock it had, so its physics steps and timers fall on the same frames again.
struct ReplayClock {
    double time = 0, unscaledTime = 0;  // s
    long long physicsSteps = 0;
    float timeScale = 1;

    bool operator==(const ReplayClock&) const = default;
};

struct Replay {
    static constexpr const char* kFormat = "wheelie replay";
    static constexpr int kVersion = 1;
    // Four and a half hours at 60 frames a second: a recording keeps the first ones.
    static constexpr size_t kMaxFrames = 1000000;

    std::string data;  // gameDataFingerprint() of the data it was recorded with
    std::string scene;
    int width = 1280, height = 720;
    engine::Json constants = engine::Json::object();  // "GameConstant.Bikeselection": 0
    engine::Json store = engine::Json::object();      // key: ["int", 5] / ["float", 1.5] / ["string", "x"]
    engine::Json actions = engine::Json::array();     // input-script actions other than input
    ReplayClock clock;                                // "clock", left out when it starts at zero
    // Frames, first and last, in which an advertisement held the game (its clock, keys and
    // audio): a ride begun behind one replays the hold, though no advertisement shows.
    std::vector<std::pair<long long, long long>> holds;

    bool heldAt(long long frame) const;
    // Notes whether the frame just added ran held.
    void noteHeld(bool held);
    // The same for frame `frame`, the latest noted so far, of frames kept elsewhere.
    void noteHeld(bool held, long long frame);
    std::vector<ReplayFrame> frames;

    engine::Json toJson() const;
    // Throws std::runtime_error naming the file when it cannot be written.
    void save(const std::filesystem::path& file) const;
    // Throws UsageError naming the file and what is wrong with it: not a replay, another version,
    // a malformed entry. The data fingerprint is checked by the caller.
    static Replay load(const std::filesystem::path& file);
    static Replay parse(const engine::Json& j, const std::string& label);
};

// The script's clicks, calls and scene loads from frame `from` on, counted from it, in
// input-script form: a replay keeps them beside the recorded input (the script's keys, axes and
// pointers are recorded as input).
engine::Json actionsBesideInput(const InputScript& script, long long from = 0);

// A short hash of the scenes and templates under the game's data folder: a replay recorded with
// other data would not ride the same.
std::string gameDataFingerprint(const std::filesystem::path& assetDir);

}  // namespace app
