// The game's settings, replay, ghost and data readers handed hostile files: each refuses them its
// own way (bindings and window settings fall back to the defaults with a message, a replay is a
// usage error, the others throw naming the file), never hanging, reading without end or crashing.
#include "RunHelpers.h"

#include "Scripts/Ghost.h"
#include "app/DesktopSettings.h"
#include "app/Replay.h"
#include "app/UsageError.h"
#include "engine/anim/AnimationClip.h"
#include "engine/input/KeyBindings.h"
#include "engine/services/AdSettings.h"
#include "engine/services/AppServices.h"

#include <sys/stat.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

// What the reader said about the file, or "(accepted)".
using Reader = std::function<std::string(const fs::path&)>;

std::string thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(accepted)";
}

const std::string kReplay = R"({"format": "wheelie replay", "version": 1, "data": "x", "scene": "GamePlay",
    "width": 1280, "height": 720, "constants": {}, "actions": [], "frames": [[0.02]], "store": )";

struct ReaderCase {
    const char* name;
    const char* file;  // relative to the scratch folder
    std::string owns;  // what this reader's own messages carry
    Reader read;
    std::string badNumber, badNumberSays;  // a number that does not fit its field
};

}  // namespace

TEST(HostileFiles, EveryReaderRefusesFifosDevicesHugeDeepAndOutOfRangeFilesItsOwnWay) {
    TempDir d;
    fs::create_directories(d / "Animations");
    const ReaderCase readers[] = {
        {"bindings", "bindings.json", "; the default keys apply",
         [](const fs::path& f) {
             std::string error;
             EXPECT_TRUE(engine::KeyBindings::load(f, error).empty());
             return error.empty() ? "(accepted)" : error;
         },
         "", ""},
        {"window", "window.json", "; the defaults apply",
         [](const fs::path& f) {
             std::string error;
             EXPECT_EQ(app::loadWindowPrefs(f, error).width, app::WindowPrefs{}.width);
             return error.empty() ? "(accepted)" : error;
         },
         R"({"width": 18446744073709551615})", "width must be a whole number"},
        {"replay", "r.json", "replay ",
         [](const fs::path& f) {
             try {
                 app::Replay::load(f);
             } catch (const app::UsageError& e) {  // the run stops with exit status 2
                 return std::string(e.what());
             }
             return std::string("(accepted)");
         },
         kReplay + R"({"PlayerCoins": ["int", 18446744073709551615]}})", "store.PlayerCoins: expected"},
        {"replay float", "r.json", "replay ", [](const fs::path& f) { return thrown([&] { app::Replay::load(f); }); },
         kReplay + R"({"Speed": ["float", 1e39]}})", "store.Speed: expected"},
        {"ghost", "ghost.json", "", [](const fs::path& f) { return thrown([&] { Ghost::load(f); }); },
         R"({"format": "wheelie ghost", "version": 4294967297, "level": 0, "bike": 0, "interval": 0.1, "poses": []})",
         "not a ghost of this game"},
        {"ads", "ads.json", "", [](const fs::path& f) { return thrown([&] { engine::loadAdSettings(f); }); },
         R"({"seed": 18446744073709551615})", "seed: expected a whole number"},
        {"app services", "services.json", "",
         [](const fs::path& f) { return thrown([&] { engine::AppServicesSettings::fromFile(f); }); },
         R"({"appServices": {"checkDelayMs": 18446744073709551615}})", "checkDelayMs"},
        {"animation", "Animations/c.json", "",
         [&d](const fs::path&) { return thrown([&] { engine::loadController(d.path, "c.json"); }); },
         R"({"parameters": [], "bones": ["a"], "clips": {}, "layers": [{"name": "base", "weight": 1e39, "clip": "x"}]})",
         "expected a finite number of sensible size"},
    };
    // How each hostile file is made, and what every reader must say about it.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    } files[] = {
        {"fifo", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, "not a regular file"},
        {"/dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
        // Sparse: larger than every reader's cap (the replay's is the largest) without the disk.
        {"huge",
         [](const fs::path& f) {
             std::ofstream{f};
             fs::resize_file(f, 300u << 20);
         },
         "larger than"},
        {"1e309", [](const fs::path& f) { std::ofstream(f) << R"({"x": [1e309]})"; }, "a number is out of range"},
        // Deep enough to overflow a recursive reader, small enough for the smallest cap.
        {"deep", [](const fs::path& f) { std::ofstream(f) << std::string(30000, '[') + std::string(30000, ']'); },
         "nested deeper than 128 levels"},
    };
    for (const ReaderCase& r : readers) {
        const fs::path f = d / r.file;
        auto check = [&](const std::string& what, const std::string& says) {
            const std::string got = r.read(f);
            EXPECT_NE(got.find(f.string()), std::string::npos) << r.name << ", " << what << ": " << got;
            EXPECT_NE(got.find(r.owns), std::string::npos) << r.name << ", " << what << ": " << got;
            EXPECT_NE(got.find(says), std::string::npos) << r.name << ", " << what << ": " << got;
        };
        for (const auto& h : files) {
            fs::remove_all(f);
            h.make(f);
            check(h.name, h.says);
        }
        if (!r.badNumber.empty()) {
            fs::remove_all(f);
            std::ofstream(f) << r.badNumber;
            check(r.badNumber, r.badNumberSays);
        }
    }
}

TEST(HostileFiles, AReplayThatIsAFifoStopsTheRunWithExitTwo) {
    TempDir d;
    ::mkfifo((d / "r.json").c_str(), 0600);
    const RunResult r = runGame(d, "--headless --quiet --data-dir " + quote((d / "data").string()) + " --replay " +
                                       quote((d / "r.json").string()));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("replay " + (d / "r.json").string() + ": cannot be read (not a regular file)"),
              std::string::npos)
        << r.err;
}
