// The game binary: options, then a headless run or a windowed one.
#include "app/DesktopSettings.h"
#include "app/Runner.h"
#include "app/UsageError.h"
#include "app/WindowedRun.h"
#include "engine/core/Runtime.h"

#include <cstdio>
#include <functional>

namespace {

// A replay's recorded frame times; a fixed one when --fps is given (a scripted session then
// lands its clicks on the same frames however fast the window draws); else the clock's.
std::function<float(long long)> windowedFrameTime(const app::Run& run, const app::Options& options) {
    if (!options.replay.empty()) return [&run](long long f) { return run.replayFrameTime(f); };
    if (options.fpsGiven) return [dt = 1.0f / static_cast<float>(options.fps)](long long) { return dt; };
    return {};
}

int runGame(int argc, char** argv) {
    using namespace app;

    int exitCode = 0;
    std::optional<Options> options = parseOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    // Windowed rides start as the last one ended; a replay brings its own screen size.
    const bool desktop = !options->headless && options->replay.empty();
    const std::filesystem::path prefsFile =
        (options->configDir.empty() ? defaultConfigDir() : options->configDir) / "window.json";
    WindowPrefs prefs;
    if (desktop) {
        std::string error;
        prefs = loadWindowPrefs(prefsFile, error);
        if (!error.empty()) std::fprintf(stderr, "wheelie: %s\n", error.c_str());
        applyWindowPrefs(prefs, *options);
    }
    try {
        Run run(*options);
        int status = 0;
        if (options->headless) {
            status = run.runHeadless();
        } else {
            Options windowed = *options;
            windowed.frames = run.frameLimit();
            if (!options->replay.empty()) {
                windowed.width = run.runtime().screenWidth();
                windowed.height = run.runtime().screenHeight();
            }
            status = runWindowed(
                run.runtime(), windowed, [&](long long f) { run.beforeFrame(f); },
                [&](long long f) { run.afterFrame(f); }, windowedFrameTime(run, *options),
                [&](int width, int height, bool fullscreen) {
                    if (!desktop) return;
                    try {
                        saveWindowPrefs(prefsFile, prefsAfterRun(prefs, *options, width, height, fullscreen));
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "wheelie: %s\n", e.what());
                    }
                });
        }
        if (!run.finish()) return status != 0 ? status : kExitWriteFailed;
        // A watched object that never appeared is a bad watch path, found at the end.
        if (status == 0 && !run.everyWatchSeen()) return 2;
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "wheelie: %s\n", e.what());
        return 2;
    } catch (const DataFolderBusy& e) {
        std::fprintf(stderr, "wheelie: %s\n", e.what());
        return kExitDataFolderBusy;
    }
}

}  // namespace

// Whatever goes wrong ends in a message and an exit status, never an abort.
int main(int argc, char** argv) {
    try {
        return runGame(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wheelie: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "wheelie: stopped by an unexpected error\n");
    }
    return 1;
}
