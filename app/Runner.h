#pragma once
// Setting up and running the game: the store, the process-wide values, the first scene, the
// watched values, the trace and the report. Windowed and headless runs share all of it.
#include "app/InputScript.h"
#include "app/Options.h"
#include "app/RecordedFrames.h"
#include "app/Replay.h"
#include "app/Watch.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneFileCache.h"
#include "engine/store/FolderLock.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The scene the game starts in when no --scene is given.
extern const char* const kFirstScene;

// The built-in data folder (the source tree's Assets/), used when --assets is not given.
std::filesystem::path defaultAssetDir();
// $XDG_DATA_HOME/wheelie, or ~/.local/share/wheelie.
std::filesystem::path defaultDataDir();

// A runtime with the game's types registered; the store is in memory until openStore().
std::unique_ptr<engine::Runtime> makeRuntime(const std::filesystem::path& assetDir, int width, int height,
                                             bool headless,
                                             std::shared_ptr<const engine::SceneFileCache> sceneFiles = nullptr);

// What a process that plays many replays works out once and hands to each run: the game data's
// fingerprint and its parsed scene files.
struct PreparedData {
    std::string fingerprint;
    std::shared_ptr<const engine::SceneFileCache> sceneFiles;

    static PreparedData of(const std::filesystem::path& assetDir);
};

// One run of the game as the command line describes it.
class Run {
public:
    // Throws UsageError (exit status 2) on bad options, scene, watch paths or input script.
    explicit Run(const Options& options, PreparedData prepared = {});
    ~Run();

    engine::Runtime& runtime() { return *runtime_; }
    // Before a frame: scripted input of this frame.
    void beforeFrame(long long frame);
    // After a frame: one trace row.
    void afterFrame(long long frame);
    // Headless: frames at the fixed rate until --frames or the game quits. Returns the exit status.
    int runHeadless();
    // Writes the report and the replay, if asked for, completes the trace and saves the store.
    // False (with a message on stderr) when any of them could not be written.
    bool finish();
    // False when a watched object never appeared in the run (finish() has said which).
    bool everyWatchSeen() const;
    // The frame time of `frame` when a replay is played (its recorded time), 0 otherwise.
    float replayFrameTime(long long frame) const;
    // The frames a run should take: --frames, or a replay's length if shorter.
    std::optional<long long> frameLimit() const;

private:
    Options options_;
    PreparedData prepared_;
    // Held until the store has closed (declared before the runtime that holds it).
    std::optional<engine::FolderLock> lock_;
    std::unique_ptr<engine::Runtime> runtime_;
    InputScript script_;
    std::vector<Watch> watches_;
    std::ofstream trace_;
    long long framesRun_ = 0;
    // A replay being recorded, and the screen size it last saw.
    struct Recording {
        Replay replay;  // all but its frames, which are kept apart
        RecordedFrames frames;
        int width = 0, height = 0;
        bool full = false;  // reached its length limit
        // Begun by a later scene load: its replay has no advertisements, so the presses an
        // advertisement took are left out.
        bool leavesOutHeldPresses = false;
        // The replay with its frames, to be saved.
        Replay whole() const;
    };
    std::optional<Replay> replay_;        // being played
    bool replayHolding_ = false;          // the replay holds the game as an advertisement did
    std::optional<Recording> recording_;  // the whole run
    // The ride: from the latest scene load (a level begun, restarted or ridden next), with what
    // shaped it then. A best is kept and sent with this, not the whole run.
    std::optional<Recording> ride_;
    std::optional<Replay> rideStarting_;  // taken as a scene loaded; recorded from the next frame
    std::string fingerprint_;
    std::filesystem::path recordTo_;
    std::vector<engine::InputEvent> pending_;  // fed since the last frame began

    void openStore(const std::filesystem::path& dataDir);
    void openTrace();
    bool storeSaved();
    void startReplay(const std::filesystem::path& assets);
    void startRecording(const std::filesystem::path& assets, const std::filesystem::path& dataDir);
    Replay snapshot(const std::string& scene);
    void startRide(long long frame);
    void recordFrame(Recording& into, std::vector<engine::InputEvent> input, const char* what);
    void holdAsRecorded(engine::Runtime& rt, long long frame);
    void feedFrame(engine::Runtime& rt);
    void keepBestRide();
    bool configureLeaderboard(const std::filesystem::path& assets, const std::filesystem::path& dataDir);
    bool writeGhost() const;
    std::filesystem::path dataDir_;
};

// Exit status of a run whose report, trace, replay, screenshot or progress could not be written.
constexpr int kExitWriteFailed = 3;
// Exit status of a run refused because another game process uses its data folder.
constexpr int kExitDataFolderBusy = 4;

// Another process holds the data folder: the run does not start.
struct DataFolderBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError when an output of the run (--trace, --report, --record, --screenshot) is a
// device, a folder, a link, one of the run's inputs (the store in `dataDir` too) or another of
// its outputs.
void checkOutputs(const Options& options, const std::filesystem::path& dataDir);

}  // namespace app
