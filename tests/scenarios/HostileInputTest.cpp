// Files, options and stores a player can hand the game: each is refused with a message, or run
// safely, never a crash, a hang or a failure reported as success.
#include "RunHelpers.h"

#include "app/InputScript.h"
#include "engine/core/Log.h"
#include "engine/store/Store.h"

#include <sys/stat.h>

#include <functional>

using nlohmann::json;

namespace {

// Each run keeps its store in the test's own folder, so no test sees the progress of another.
// `more` is pasted in as it stands so that it can carry several options; a path inside it must
// already have been through quote().
std::string headless(const TempDir& d, const std::string& more) {
    return "--headless --quiet --data-dir " + quote((d / "data").string()) + " " + more;
}

json readJson(const std::filesystem::path& p) { return json::parse(readFile(p)); }

// Through bash, for arguments written as $'\xff' byte strings.
RunResult runInBash(const TempDir& d, const std::string& args) {
    // Two shells read this line. std::system gives it to sh, which need not know $'...', so the
    // command is quoted whole and reaches bash as one argument; bash then turns \xff into the raw
    // byte. The path of err.txt is quoted once for each shell.
    const std::string cmd =
        "bash -c " + quote(std::string(WHEELIE_BINARY) + " " + args + " 2>" + quote((d / "err.txt").string()));
    const int raw = std::system(cmd.c_str());
    RunResult r;
    // system() returns a wait status, not an exit code, so it has to be unpacked. A signal that
    // ends the shell reads as -1, and one that ends the game comes back from bash as 128 plus its
    // number; neither can pass for the 2 a refusal gives.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = readFile(d / "err.txt");
    return r;
}

}  // namespace

TEST(HostileInput, OptionValuesThatDoNotFitAreRefused) {
    TempDir d;
    // The numbers sit just past a limit. 1e309 is beyond a double (about 1.8e308), while 1e39 fits
    // a double but not a float (about 3.4e38). 2147483648 is INT_MAX + 1, and -9223372036854775809
    // is one below the lowest 64-bit integer. 4294967297 is 2^32 + 1, which would turn into a
    // plausible 1 if it were cut to 32 bits.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--store-set x=1e309", "number is out of range"},
        {"--constant GameConstant.Sound=1e309", "number is out of range"},
        {"--store-set x=18446744073709551615", "does not fit in 32 bits"},
        {"--store-set x=-9223372036854775809", "does not fit in 32 bits"},
        {"--store-set x=2147483648", "does not fit in 32 bits"},
        {"--store-set x=1e39", "float is out of range"},
        {"--store-set $'\\xff=1'", "not valid UTF-8"},
        {"--store-set $'x=\"\\xff\"'", "not a value"},
        {"--constant GameConstant.Bikeselection=4294967297", "cannot hold 4294967297"},
        {"--frames 99999999999999999999", "--frames"},
        {"--frames 1e20", "--frames"},
        {"--frames -1", "--frames"},
    };
    for (const Case& c : cases) {
        // The valid --frames 1 comes first, so the --frames cases give the option a second time
        // and the bad value must still be refused. It also keeps the run short if a bad value is
        // let through.
        RunResult r = runInBash(d, headless(d, "--scene GamePlay --frames 1 " + c.args));
        // The exact status matters: a crash also ends with a nonzero status, so a looser check
        // would take it for a refusal.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(HostileInput, HostileScriptsAndFilesAreRefusedWithoutReadingForever) {
    TempDir d;
    // Opening a FIFO to read blocks until something opens it to write, and nothing here does. A
    // game that opened it before checking its type would hang the test.
    ASSERT_EQ(::mkfifo((d / "fifo.scene.json").c_str(), 0600), 0);
    // The name ends like a scene file but leads to a device that never reaches its end, so reading
    // it whole would not finish.
    std::filesystem::create_symlink("/dev/zero", d / "zero.scene.json");
    // -1e39 parses as a double but is infinite as a float, hence the "finite number" message. The
    // row of 200000 brackets is aimed at recursion: a parser that calls itself for each level
    // could run out of stack long before the end, so the depth has to be capped while parsing.
    struct Case {
        std::string script;  // empty: no script
        std::string args;
        std::string message;
    } cases[] = {
        {R"([{"frame": 1, "axis": "Vertical", "value": 1e309}])", "", "number is out of range"},
        {R"([{"frame": 1, "pointer": "drag", "x": -1e39, "y": 0, "id": 0}])", "", "\"x\" must be a finite number"},
        {R"([{"frame": 99999999999999999999, "key": "W", "down": true}])", "", "\"frame\" must be a whole number"},
        {R"([{"frame": 1, "axis": "Sideways", "value": 1}])", "", "\"Vertical\" or \"Horizontal\""},
        {std::string(200000, '[') + std::string(200000, ']'), "", "nested deeper than 128 levels"},
        {"", "--input /dev/zero", "not a regular file"},
        {"", "--scene " + quote((d / "fifo.scene.json").string()), "not a regular file"},
        {"", "--scene " + quote((d / "zero.scene.json").string()), "not a regular file"},
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        // A case with a script has its args replaced, not extended: the script goes to in.json,
        // written anew for each such case, and the options point there. Cases without one pass
        // their args unchanged.
        if (!c.script.empty()) {
            d.write("in.json", c.script);
            args = "--scene GamePlay --input " + quote((d / "in.json").string());
        }
        RunResult r = runGame(d, headless(d, "--frames 1 " + args));
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err.substr(0, 500);
        // The bracket script is 400000 characters long, so a message quoting its input would be
        // far over this bound.
        EXPECT_LT(r.err.size(), 2000u) << "the message must not echo the input whole";
    }

    // More actions than a script may hold: refused before they are built.
    // The count is checked before any entry is looked at, so the entries can be as short as 0.
    std::string many = "[0";
    // The string already holds one 0, so adding kMaxActions more makes kMaxActions + 1 entries,
    // the smallest count that is too many.
    for (size_t i = 0; i < app::InputScript::kMaxActions; ++i) many += ",0";
    many += "]";
    d.write("many.json", many);
    RunResult r = runGame(d, headless(d, "--frames 1 --scene GamePlay --input " + quote((d / "many.json").string())));
    EXPECT_EQ(r.status, 2);
    // The limit is spelled out in the expected text, so a change to kMaxActions needs a change
    // here as well.
    EXPECT_NE(r.err.find("more than the 250000 a script may hold"), std::string::npos) << r.err;
}

TEST(HostileInput, ASceneSwitchToABadFileKeepsTheCurrentScene) {
    TempDir d;
    d.write("huge.scene.json", R"({"objects": [{"name": "x", "position": [1e309, 0, 0]}]})");
    // json(...).dump() puts the path in quotes and escapes it, so the script stays valid JSON
    // whatever the temporary folder is called.
    d.write("in.json", "[{\"frame\": 2, \"scene\": " + json((d / "huge.scene.json").string()).dump() + "}]");
    RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 5 --input " + quote((d / "in.json").string()) +
                                             " --report " + quote((d / "r.json").string())));
    // The same kind of file given with --scene ends the run with 2. Here a scene is already
    // running when frame 2 asks for the bad one, so the run must go on to frame 5, exit 0 and
    // leave the reason in the report's log.
    ASSERT_EQ(r.status, 0) << r.err;
    const json rep = readJson(d / "r.json");
    EXPECT_EQ(rep["scene"], "GamePlay");
    EXPECT_NE(rep["log"].dump().find("number is out of range"), std::string::npos);
}

TEST(HostileInput, AReportOrTraceThatCannotBeWrittenFailsTheRun) {
    TempDir d;
    // This makes `folder` a directory, so that a report path can name one. `missing` is
    // deliberately not created.
    std::filesystem::create_directories(d / "folder");
    struct Case {
        std::string args;
        // 2 is a path refused up front. The /proc case expects 3: its parent folder exists, so the
        // trouble shows only when the file itself is to be created.
        int status;
    } cases[] = {
        {"--report " + quote((d / "missing/r.json").string()), 2},
        {"--report " + quote((d / "folder").string()), 2},
        // A device is refused before the run, like a folder.
        {"--report /dev/full", 2},
        {"--trace /dev/full --watch time.frame", 2},
        {"--trace " + quote((d / "missing/t.csv").string()), 2},
        {"--report /proc/self/nothing.json", 3},
    };
    for (const Case& c : cases) {
        RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 2 " + c.args));
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(HostileInput, StoredTextThatIsNotUtf8StillGivesAReport) {
    TempDir d;
    {
        // The inner scope closes the store before the game opens the same progress.db. The log is
        // declared first because the store is handed it and so has to be destroyed before it.
        engine::Log log;
        engine::Store store(d / "data/progress.db", log);
        store.setString("name", "bad \xff byte");
        store.setInt("key \xfe", 3);
        store.setInt("PlayerCoins", 1234);
    }
    // The scene's own path holds a bad byte too, so text that is not UTF-8 reaches the game from
    // the command line as well as from the store.
    std::filesystem::create_directories(d / "sc\xff");
    std::filesystem::copy_file(std::filesystem::path(WHEELIE_TEST_DIR) / "../Assets/Scenes/GamePlay.scene.json",
                               d / "sc\xff/G.scene.json");
    RunResult r = runGame(d, headless(d, "--scene " + quote((d / "sc\xff/G.scene.json").string()) +
                                             " --frames 2 --report " + quote((d / "r.json").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const json rep = readJson(d / "r.json");
    EXPECT_EQ(rep["store"]["PlayerCoins"], 1234);
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. The one bad byte becomes
    // that character and the text around it is kept.
    EXPECT_EQ(rep["store"]["name"], "bad \xEF\xBF\xBD byte");
}

TEST(HostileInput, TheGameStartsWhereNoStoreCanBeKept) {
    TempDir d;
    const std::filesystem::path dataDir = d / "data";
    struct Case {
        const char* what;
        // Builds the obstacle where progress.db, or the data folder itself, should be. It relies
        // on the loop having removed dataDir just before, and it captures by reference, so it must
        // not outlive this test.
        std::function<void()> make;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(dataDir / "progress.db"); }},
        {"a FIFO",
         [&] {
             std::filesystem::create_directories(dataDir);
             ::mkfifo((dataDir / "progress.db").c_str(), 0600);
         }},
        {"a dangling link",
         [&] {
             std::filesystem::create_directories(dataDir);
             std::filesystem::create_symlink(d / "nowhere/progress.db", dataDir / "progress.db");
         }},
        {"a data folder that is a file", [&] { d.write("data", "not a folder"); }},
        {"a read-only file",
         [&] {
             {
                 // The Store is a temporary that is gone at the end of its statement, so the file
                 // is closed, with a real store in it, before its permissions are taken away.
                 engine::Log log;
                 engine::Store(dataDir / "progress.db", log).setInt("PlayerCoins", 1);
             }
             std::filesystem::permissions(dataDir / "progress.db", std::filesystem::perms::owner_read);
         }},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "a read-only file" && ::geteuid() == 0) continue;  // root writes anyway
        // Clears what the case before left, be it a folder, a file, a FIFO or a link; a link is
        // removed without touching its target. The report lies outside dataDir and is not
        // affected.
        std::filesystem::remove_all(dataDir);
        c.make();
        RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 2 --store-set PlayerCoins=7 --report " +
                                                 quote((d / "r.json").string())));
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        const json rep = readJson(d / "r.json");
        // The 7 comes from --store-set, so the store must still work in memory for the length of
        // the run although nothing can be saved.
        EXPECT_EQ(rep["store"]["PlayerCoins"], 7) << c.what;
        int lines = 0;
        for (const json& e : rep["log"])
            lines += e["text"].get<std::string>().find("progress will not be saved") != std::string::npos;
        // Exactly one line: none would leave the player unwarned, and more would mean the warning
        // repeats with each failed write.
        EXPECT_EQ(lines, 1) << c.what << "\n" << rep["log"].dump();
    }
}

// Launches on one data folder at once: each either runs or, while another holds the folder,
// refuses to start saying so (exit 4); none fails in setting the store up.
TEST(HostileInput, ConcurrentFirstLaunchesRunOrRefuseClearly) {
    TempDir d;
    constexpr int kLaunches = 6;
    std::string cmd;
    for (int i = 0; i < kLaunches; ++i)
        cmd += std::string(WHEELIE_BINARY) + " " + headless(d, "--scene GamePlay --frames 1") + " 2>" +
               quote((d / ("err" + std::to_string(i))).string()) + "; echo $? >" +
               quote((d / ("status" + std::to_string(i))).string()) + " & ";
    // The shell waits for its background jobs before it exits, so the status files are complete
    // when they are read below.
    cmd += "wait";
    std::system(("bash -c " + quote(cmd)).c_str());
    int ran = 0;
    for (int i = 0; i < kLaunches; ++i) {
        const std::string err = readFile(d / ("err" + std::to_string(i)));
        // stoi stops at the newline echo adds. It throws on an empty file, which fails the test
        // rather than reading as status 0.
        const int status = std::stoi(readFile(d / ("status" + std::to_string(i))));
        EXPECT_TRUE(status == 0 || status == 4) << status << ": " << err;
        if (status == 4) {
            EXPECT_NE(err.find("another game is running on the data folder"), std::string::npos) << err;
        }
        EXPECT_EQ(err.find("already exists"), std::string::npos) << err;
        ran += status == 0;
    }
    // The loop accepts a refusal from each launch, so this is what rules out that all of them
    // refused.
    EXPECT_GE(ran, 1);
}

TEST(HostileInput, DragsFarOffScreenKeepTheRiderAndTheBikeFinite) {
    TempDir d;
    // Each coordinate is finite as a float, whose limit is about 3.4e38, so the script is
    // accepted. The step from -3e38 to 3e38 is 6e38, however, which overflows to infinity in float
    // arithmetic, and infinities subtracted from each other give NaN. The drags therefore test the
    // game's own sums, not the check on its input.
    d.write("in.json", R"([{"frame": 5, "pointer": "down", "x": 900, "y": 300, "id": 0},
                           {"frame": 6, "pointer": "drag", "x": -3e38, "y": 3e38, "id": 0},
                           {"frame": 7, "pointer": "drag", "x": 3e38, "y": -3e38, "id": 0},
                           {"frame": 8, "pointer": "down", "x": -3e38, "y": 80, "id": -1},
                           {"frame": 9, "pointer": "drag", "x": 3e38, "y": 80, "id": -1},
                           {"frame": 12, "key": "R", "down": true}, {"frame": 30, "pointer": "up", "x": 0, "y": 0, "id": 0}])");
    RunResult r = runGame(
        d, headless(d, "--scene GamePlay --frames 60 --input " + quote((d / "in.json").string()) +
                           " --watch gameScenario:controlHub.VerticalMassShift"
                           " --watch gameScenario:controlHub.HorizontalMassShift"
                           " --watch gameScenario:controlHub.Horizontal --watch SportBike/rigid_bike:Transform.position"
                           " --trace " +
                           quote((d / "t.csv").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = readFile(d / "t.csv");
    // The trace is searched as text, so one bad sample in any frame and any watched value fails
    // the test, even if the value recovers later.
    EXPECT_EQ(trace.find("nan"), std::string::npos);
    EXPECT_EQ(trace.find("inf"), std::string::npos);
}
