// What a run may be handed and must not hang on, lose progress to or report as a success: empty
// option values, floods in replays and scripts, FIFOs and devices in the game's data, a second
// game on the data folder, outputs that are inputs or devices, a disk that fills up.
#include "RunHelpers.h"
#include "TinyDisk.h"

#include "app/Runner.h"
#include "engine/store/FolderLock.h"
#include "engine/store/Store.h"

#include <sys/stat.h>

#include <functional>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Keeps each run's progress inside the test's own folder. The text in more is appended unquoted
// for the shell to split, so it may hold several options.
std::string headless(const TempDir& d, const std::string& more) {
    return "--headless --quiet --data-dir " + quote((d / "data").string()) + " " + more;
}

// Through sh with the environment given, for '' arguments and a data folder of our own.
RunResult runShell(const TempDir& d, const std::string& env, const std::string& args) {
    // The assignment in front of the command sets the variable for this one process and leaves the
    // test's own environment alone. Standard output is thrown away, so out stays empty in the
    // result.
    const std::string cmd =
        env + " " + WHEELIE_BINARY + " " + args + " >/dev/null 2>" + quote((d / "err.txt").string());
    const int raw = std::system(cmd.c_str());
    RunResult r;
    // A run ended by a signal comes back as -1, or as the shell's own 128 plus the signal number.
    // Neither can pass for the 2 that the tests expect of a refusal.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = readFile(d / "err.txt");
    return r;
}

// Directory iteration has no fixed order, so the names are sorted to let a caller compare them
// with a literal list. Only the top level is listed.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A replay that parses up to its frames; `frames` is its "frames" array's text.
std::string replayWith(const std::string& frames) {
    // The frames text is pasted in as it stands, so the caller supplies the outer brackets. The
    // other fields are the same for each case, which leaves the frames as the only thing to
    // refuse.
    return R"({"format": "wheelie replay", "version": 1, "data": "x", "scene": "GamePlay", "width": 1280,
               "height": 720, "constants": {}, "store": {}, "actions": [], "frames": )" +
           frames + "}";
}

}  // namespace

// ---- hangs and runaway cost ---------------------------------------------------------------

TEST(RunLimits, EmptyAndMalformedOptionValuesAreUsageErrors) {
    TempDir d;
    // The default data folder is moved into the scratch folder, so a run that wrongly falls back
    // to it leaves d/xdg behind for the last check to find. The headless helper is not used here
    // because it would pass a --data-dir of its own.
    const std::string env = "XDG_DATA_HOME=" + quote((d / "xdg").string());
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--frames ''", "--frames: an empty value"},      // would ride for ever
        {"--data-dir ''", "--data-dir: an empty value"},  // would use the player's own folder
        {"--scene ''", "--scene: an empty value"},
        {"--input ''", "--input"},
        {"--trace ''", "--trace: an empty value"},
        {"--report ''", "--report: an empty value"},
        {"--record ''", "--record: an empty value"},
        {"--replay ''", "--replay"},
        {"--config-dir ''", "--config-dir: an empty value"},
        {"--assets ''", "--assets: an empty value"},
        {"--watch ''", "--watch: an empty value"},
        {"--store-set ''", "--store-set: an empty value"},
        {"--constant ''", "--constant: an empty value"},
        {"--fps ''", "--fps"},
        {"--max-fps ''", "--max-fps"},
        {"--frames 12x", "--frames 12x: expected a whole number"},
        {"--fps 1.5", "--fps"},
        {"--screenshot s.png", "--screenshot s.png: a headless run draws no frames"},
    };
    for (const auto& c : cases) {
        // The arguments go in unquoted so that the shell turns '' into a real empty argument
        // instead of two quote characters.
        const RunResult r = runShell(d, env, "--headless --quiet " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_FALSE(fs::exists(d / "xdg")) << "no run touched the default data folder";
}

TEST(RunLimits, FloodsInReplaysAndScriptsAreRefusedBeforeTheyCostTime) {
    TempDir d;
    // One frame holding 17 axis actions, a0 to a16. The limit is 16 different names, so the first
    // one too many is at index 16, which is why the message points at frames[0][1][16].
    std::string axes = "[[0.02, [";
    for (int i = 0; i < 17; ++i) axes += std::string(i ? "," : "") + "[\"axis\", \"a" + std::to_string(i) + "\", 1]";
    axes += "]]]";
    std::string frames = "[";
    // The loop runs up to and including the limit, which makes exactly one frame too many: the
    // smallest replay that must be refused.
    for (size_t i = 0; i <= app::Replay::kMaxFrames; ++i) frames += i ? ",[0.02]" : "[0.02]";
    frames += "]";
    std::string calls = "[";
    // All 16000 calls land on frame 3, far above the 64 allowed there, so it is the count on a
    // single frame that is refused and not the script's length in frames.
    for (int i = 0; i < 16000; ++i) calls += std::string(i ? "," : "") + R"({"frame": 3, "call": "GameManager.Pause"})";
    calls += "]";
    const struct {
        const char* name;
        std::string option, file, says;
    } cases[] = {
        {"axis names", "--replay", replayWith(axes), "frames[0][1][16]: more than 16 different axis names"},
        {"frames", "--replay", replayWith(frames), "more than 1000000 frames"},
        {"calls on one frame", "--scene GamePlay --input", calls, "more than 64 actions on frame 3"},
    };
    // Each case overwrites the same f.json. The option text must end with the option that takes
    // the file, since the quoted path is put right behind it.
    for (const auto& c : cases) {
        d.write("f.json", c.file);
        const RunResult r = runGame(d, headless(d, c.option + " " + quote((d / "f.json").string())));
        EXPECT_EQ(r.status, 2) << c.name;
        // The error output is cut to 500 characters so that a failure which echoes a huge input
        // does not flood the test log.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err.substr(0, 500);
    }
}

// A copy of the game's data (links to the shipped folders) with one texture and the sounds
// replaced by what a disk may hold in their place.
TEST(RunLimits, AFifoOrDeviceInPlaceOfATextureOrSoundStopsTheSceneLoadWithAMessage) {
    TempDir d;
    const fs::path shipped = app::defaultAssetDir();
    const struct {
        const char* name;
        const char* folder;
        const char* file;
        // Puts the odd entry at the path it is given, which must still be free. Opening a FIFO for
        // reading blocks until a writer comes, and /dev/zero never ends, so a loader has to look
        // at the file type before it opens or reads.
        std::function<void(const fs::path&)> make;
        const char* says;
    } cases[] = {
        {"texture fifo", "Textures", "chrono.png", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); },
         "not a regular file"},
        {"sound to /dev/zero", "Audio", "engine_idle.wav",
         [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file"},
        {"folder as sound", "Audio", "engine_idle.wav", [](const fs::path& f) { fs::create_directory(f); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        const fs::path assets = d / "assets";
        // Each case starts from an empty tree, because the entry planted by the case before would
        // still be there. remove_all deletes the links themselves and does not follow them, so the
        // shipped data stays as it is.
        fs::remove_all(assets);
        fs::create_directories(assets);
        for (const auto& e : fs::directory_iterator(shipped))
            if (e.path().filename() != c.folder) fs::create_directory_symlink(e.path(), assets / e.path().filename());
        // This folder has to be a real one. Were it a link like its neighbours, planting the entry
        // would change the shipped folder itself.
        fs::create_directories(assets / c.folder);
        // The other files are linked one by one and the replaced name is left out, so mkfifo and
        // its like find the path unused.
        for (const auto& e : fs::directory_iterator(shipped / c.folder))
            if (e.path().filename() != c.file) fs::create_symlink(e.path(), assets / c.folder / e.path().filename());
        c.make(assets / c.folder / c.file);
        const RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 2 --assets " + quote(assets.string())));
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
        // The message has to give the full path of the planted entry, so a player can tell which
        // file to replace.
        EXPECT_NE(r.err.find((assets / c.folder / c.file).string()), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
    }
}

// ---- lost or corrupted progress -----------------------------------------------------------

TEST(DataFolder, ASecondGameOnTheFolderRefusesToStartAndTouchesNothing) {
    TempDir d;
    std::string error;
    {
        // The lock belongs to this test process while the game runs in another, so the refusal is
        // shown to work between processes. The optional keeps it until the end of the block, after
        // the checks on the refused run.
        std::optional<engine::FolderLock> held = engine::FolderLock::acquire(d / "data", error);
        ASSERT_TRUE(held) << error;
        const RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 2 --store-set PlayerCoins=9"));
        EXPECT_EQ(r.status, app::kExitDataFolderBusy);
        EXPECT_NE(r.err.find("another game is running on the data folder " + (d / "data").string()), std::string::npos)
            << r.err;
        // The lock file is all there is: the refused run made no store, although --store-set gave
        // it something to write.
        EXPECT_EQ(entries(d / "data"), std::vector<std::string>{"wheelie.lock"});
    }
    // Released when its holder ends, however it ends.
    const RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 2 --store-set PlayerCoins=9"));
    EXPECT_EQ(r.status, 0) << r.err;
    engine::Log log;
    // The same command now goes through. The test opens the store itself, after the game has
    // ended, and finds the 9 that the run was told to set.
    EXPECT_EQ(engine::Store(d / "data/progress.db", log).getInt("PlayerCoins"), 9);
}

// ---- unsafe handling and false success ----------------------------------------------------

TEST(RunOutputs, OutputsThatAreInputsDevicesFoldersOrLinksAreRefusedBeforeTheRun) {
    TempDir d;
    // in.json is a valid script with no actions, so it gives no reason of its own for a refusal.
    // r.json holds text that would be lost if a refused run opened it for writing, and link.json
    // is a second name for that same file.
    d.write("in.json", "[]");
    d.write("r.json", "keep me");
    fs::create_directories(d / "folder");
    fs::create_directories(d / "data");
    fs::create_symlink(d / "r.json", d / "link.json");
    const auto at = [&](const char* name) { return quote((d / name).string()); };
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--record " + at("in.json"), "--record " + (d / "in.json").string() + ": is the --input file"},
        {"--record " + at("r.json") + " --report " + at("r.json"),
         "--record " + (d / "r.json").string() + ": is also the --report file"},
        {"--trace " + at("r.json") + " --record " + at("link.json"),
         "--record " + (d / "link.json").string() + ": a link"},
        {"--record /dev/full", "--record /dev/full: cannot be written (not a regular file)"},
        {"--record " + at("folder"), "cannot be written (a folder)"},
        {"--record /tmp", "--record /tmp: cannot be written (a folder)"},
        {"--report /dev/null", "--report /dev/null: cannot be written (not a regular file)"},
        {"--report " + quote((d / "data/progress.db").string()), "is the store file; it would be written over"},
    };
    for (const auto& c : cases) {
        // Each case reads in.json as its input, which is what the first one collides with when it
        // names the same file for --record.
        const RunResult r =
            runGame(d, headless(d, "--scene GamePlay --frames 2 --input " + at("in.json") + " " + c.args));
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    // Checked after all the cases, so it proves that none of them emptied or replaced either file
    // before refusing.
    EXPECT_EQ(readFile(d / "r.json"), "keep me");
    EXPECT_EQ(readFile(d / "in.json"), "[]");
    // The refused target /tmp with .part added must not have appeared in the root folder either.
    EXPECT_FALSE(fs::exists("/tmp.part"));
}

TEST(RunOutputs, AWatchIndexPastEveryNumberIsAnUnknownMemberNotAnAbort) {
    TempDir d;
    const RunResult r = runGame(
        d,
        headless(d, "--scene GamePlay --frames 1 --watch 'GameManager:GameManager.LevelArray.99999999999999999999'"));
    // The index has twenty digits, more than a 64-bit integer can hold (its unsigned maximum is
    // 18446744073709551615). An exception left uncaught by the conversion would abort the process
    // and give some other status than 2.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("has no member \"99999999999999999999\""), std::string::npos) << r.err;
}

TEST(RunOutputs, AFullDiskFailsTheRunNamingWhatWasNotWrittenAndLeavesNoTemporary) {
    TempDir d;
    TinyDisk disk(d / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    d.write("in.json", R"([{"frame": 0, "key": "W", "down": true}])");
    // The script was written to the scratch folder, outside the small disk, and the game's data
    // folder is there too. Only the outputs named in the cases run out of space.
    disk.fill();
    const auto on = [&](const char* name) { return quote((disk.dir / name).string()); };
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--report " + on("r.json"),
         "--report " + (disk.dir / "r.json").string() + ": cannot be written (No space left"},
        {"--record " + on("ride.json"),
         "replay " + (disk.dir / "ride.json").string() + ": cannot be written (No space left"},
        {"--trace " + on("t.csv") + " --watch time.frame",
         "--trace " + (disk.dir / "t.csv").string() + ": cannot be written"},
    };
    for (const auto& c : cases) {
        const RunResult r = runGame(
            d, headless(d, "--scene GamePlay --frames 120 --input " + quote((d / "in.json").string()) + " " + c.args));
        EXPECT_EQ(r.status, app::kExitWriteFailed) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    // The filler and the trace may stay. A report or a recording, under its own name or a
    // temporary one, counts as left behind.
    for (const std::string& name : entries(disk.dir))
        EXPECT_TRUE(name == "filler" || name == "t.csv") << name << " left behind";
}

// The reward's claim and its coins are written after the data folder went away; when they cannot
// reach the disk the run fails at its end and the report says which values were not saved.
TEST(RunOutputs, StoreWritesThatNeverReachTheDiskFailTheRunAndShowInTheReport) {
    TempDir d;
    d.write("claim.json", R"([{"frame": 15, "call": "Coin.claimReward"}])");
    app::Options o;
    o.headless = true;
    o.quiet = true;
    o.scene = "GamePlay";
    // The first ten frames, 0 to 9, run with the data folder in place. The claim is scripted for
    // frame 15, so it falls in the loop below, when the folder is gone.
    o.frames = 10;
    o.dataDir = d / "data";
    o.inputScript = d / "claim.json";
    o.report = d / "report.json";
    // Run inside the test process and not through runGame, because the folder has to be swapped
    // between two frames.
    app::Run run(o);
    run.runHeadless();
    // The folder goes and a file takes its place: nothing can be written there any more.
    fs::remove_all(d / "data");
    d.write("data", "in the way");
    engine::Runtime& rt = run.runtime();
    // The numbering goes on from where runHeadless stopped, so the script's entry for frame 15 is
    // reached on time. The loop goes on to frame 79, long after the claim.
    for (long long f = 10; f < 80; ++f) {
        run.beforeFrame(f);
        rt.frame(1.0f / 60);
        run.afterFrame(f);
    }
    // Capturing begins only here, so the text checked below was written by finish and not by an
    // earlier frame.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run.finish());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("store " + (d / "data/progress.db").string() + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("could not be saved ("), std::string::npos) << err;
    EXPECT_NE(err.find("coinsValue"), std::string::npos) << err;
    // The report lies beside the data folder and not in it, so it can still be written when the
    // store cannot.
    const json rep = json::parse(readFile(d / "report.json"));
    // Looking up a missing key in a const json is undefined, so the test has to stop here if the
    // list is absent.
    ASSERT_TRUE(rep.contains("storeUnsaved")) << rep["store"].dump();
    // The quotes are part of the search, so a longer name that merely contains coinsValue does not
    // match.
    EXPECT_NE(rep["storeUnsaved"].dump().find("\"coinsValue\""), std::string::npos) << rep["storeUnsaved"].dump();
}
