#pragma once
// The command line of the game binary (windowed and headless runs alike).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The longest run --frames asks for: about 19 days of game time at 60 fps.
constexpr long long kMaxFrames = 100'000'000;

struct Options {
    bool headless = false;
    std::string scene;                   // name or path; empty = the game's first scene
    std::optional<long long> frames;     // stop after this many frames
    int fps = 60;                        // fixed frame rate: headless, or windowed when fpsGiven
    std::filesystem::path dataDir;       // store folder; empty = $XDG_DATA_HOME/wheelie
    std::filesystem::path assetDir;      // the game's data; empty = built-in path
    std::filesystem::path inputScript;   // --input
    std::vector<std::string> storeSets;  // KEY=VALUE
    std::vector<std::string> constants;  // Class.field=VALUE
    std::vector<std::string> watches;    // paths
    std::filesystem::path trace;         // CSV
    std::filesystem::path report;        // JSON
    std::filesystem::path screenshot;    // PNG of the last frame (windowed)
    std::filesystem::path record;        // replay written at the end of the run
    std::filesystem::path replay;        // replay played instead of live input
    std::filesystem::path configDir;     // window settings and key bindings; empty = $XDG_CONFIG_HOME/wheelie
    int width = 1280;
    int height = 720;
    bool vsync = true;
    std::optional<int> maxFps;  // windowed frame cap; default: the display's rate if vsync is not honoured
    bool fullscreen = false;
    // Given on the command line: these override the stored window settings for one run.
    bool widthGiven = false, heightGiven = false, vsyncGiven = false, fullscreenGiven = false;
    bool fpsGiven = false;
    bool quiet = false;                      // no log echo
    std::optional<std::string> leaderboard;  // server for this run ("off": none); headless runs use one only when given
    std::optional<std::string> player;       // name on the leaderboards for this run
    std::filesystem::path ghostOut;          // with --replay: the ghost track of the level ridden
};

// Parses argv. Returns nullopt and fills `exitCode` when the run should stop at once
// (--help: 0; bad use: 2, with the message already printed).
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

}  // namespace app
