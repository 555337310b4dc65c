/*
 * Runs the game as a separate process and judges it only by what comes out: exit status, messages,
 * the CSV trace and the JSON report. A test writes its script, scene or store into a TempDir,
 * builds the options with headless and starts the run with runGame. Refused options and files must
 * end with status 2 and a message saying what was wrong. Accepted runs are checked through the
 * frame rows of the trace or the values, log and UI list of the report.
 */
#include "RunHelpers.h"

using nlohmann::json;

namespace {

// Ends the fixed options with a space, so the text in more needs none in front. Runs that share a
// TempDir also share its data folder, and so the progress saved there.
std::string headless(const TempDir& d, const std::string& more) {
    return "--headless --quiet --data-dir " + quote((d / "data").string()) + " " + more;
}

}  // namespace

TEST(Runner, HelpAndBadUse) {
    TempDir d;
    // Help is a success, not an error: status 0, with the text on standard output where it can be
    // piped.
    RunResult help = runGame(d, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--watch"), std::string::npos);

    // The message is a fragment to be found anywhere in the error output, so the wording around it
    // may change while the name of the bad option or value has to stay.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--headless --frobnicate", "frobnicate"},
        {"--headless --fps 0", "--fps"},
        {"--headless --max-fps 0", "--max-fps"},
        {headless(d, "--scene NoSuchScene --frames 1"), "NoSuchScene.scene.json: cannot be read"},
        {headless(d, "--scene GamePlay --frames 1 --watch nobody:controlHub.Vertical"), "no object \"nobody\""},
        {headless(d, "--scene GamePlay --frames 1 --watch gameScenario:controlHub.Verticl"),
         "has no field \"Verticl\""},
        {headless(d, "--scene GamePlay --frames 1 --watch gameScenario:NoType.x"), "unknown component type \"NoType\""},
        {headless(d, "--scene GamePlay --frames 1 --watch Nothing.here"), "--watch Nothing.here: no such value"},
        {headless(d, "--scene GamePlay --frames 1 --constant GameConstant.Nope=1"),
         "no process-wide value GameConstant.Nope"},
        {headless(d, "--scene GamePlay --frames 1 --constant GameConstant.Bikeselection=1.5"), "takes a whole number"},
        {headless(d, "--scene GamePlay --frames 1 --store-set PlayerCoins=lots"), "is not a value"},
    };
    for (const Case& c : cases) {
        RunResult r = runGame(d, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(Runner, MalformedFilesAreRefusedWithWhereAndWhat) {
    TempDir d;
    d.write("bad.scene.json",
            R"({"objects": [{"name": "x", "components": [{"type": "controlHub", "fields": {"Vertical": "up"}}]}]})");
    // Here --scene is given the path of a file, where the other tests give a bare scene name.
    RunResult r = runGame(d, headless(d, "--frames 1 --scene " + quote((d / "bad.scene.json").string())));
    EXPECT_EQ(r.status, 2);
    // The message leads from the file to the value by its path in the JSON: first object, first
    // component, field Vertical. It then says what was expected and what was found, the text "up"
    // in place of a number.
    EXPECT_NE(r.err.find("bad.scene.json: /objects/0/components/0/fields/Vertical: expected a number, got \"up\""),
              std::string::npos)
        << r.err;

    // Each script breaks one rule, among them a missing field, a negative frame, an axis value of
    // 3 outside -1..1, an unknown action, an object where a list belongs and text that breaks off.
    struct Case {
        const char* script;
        const char* message;
    } scripts[] = {
        {R"([{"frame": 1, "key": "W"}])", "entry 0: a key action needs \"down\""},
        {R"([{"frame": -1, "key": "W", "down": true}])", "entry 0: \"frame\" must be a whole number"},
        {R"([{"frame": 1, "axis": "Vertical", "value": 3}])", "within -1..1"},
        {R"([{"frame": 1, "jump": true}])", "expected one of"},
        {R"({"frame": 1})", "expected a JSON array"},
        {R"([{"frame": 1, )", "not valid JSON"},
    };
    for (const Case& c : scripts) {
        d.write("in.json", c.script);
        RunResult s = runGame(d, headless(d, "--scene GamePlay --frames 1 --input " + quote((d / "in.json").string())));
        EXPECT_EQ(s.status, 2) << c.script;
        // The file has to be named as well as the mistake, since the entry number alone does not
        // say which file to open.
        EXPECT_NE(s.err.find("in.json"), std::string::npos) << s.err;
        EXPECT_NE(s.err.find(c.message), std::string::npos) << c.script << "\n" << s.err;
    }
}

// Objects that appear later in the run: the ride after the main menu, and the ragdoll of a
// crash. Their columns stay empty until then and follow them from then on.
TEST(Runner, WatchesOfObjectsThatAppearLaterFillInWhenTheyDo) {
    TempDir d;
    // Loads the ride at frame 10, holds W from frame 30 and key 2 from frame 90. Neither key is
    // released, so the bike is still being pulled up when it goes over.
    d.write("in.json", R"([{"frame": 10, "scene": "GamePlay"}, {"frame": 30, "key": "W", "down": true},
                           {"frame": 90, "key": "2", "down": true}])");
    // No --scene is given, so the run begins in the main menu. The ragdoll's path is quoted
    // because its parentheses would otherwise be shell syntax.
    RunResult r = runGame(d, headless(d, "--frames 600 --input " + quote((d / "in.json").string()) +
                                             " --watch rigid_bike:BikeController.bikeSpeed"
                                             " --watch " +
                                             quote("char_ragDoll(Clone)/root/Hips:Transform.position.z") +
                                             " --watch scene.name"
                                             " --trace " +
                                             quote((d / "t.csv").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = readCsv(d / "t.csv");
    // 600 frames and the header line. Row 0 is the header, so frame n stands in row n + 1, and the
    // watches fill the columns from 2 on in the order they were given.
    ASSERT_EQ(rows.size(), 601u);
    EXPECT_EQ(rows[1][4], "MainMenu");
    EXPECT_EQ(rows[1][2], "");
    // A value of -1 means the object has not been seen yet. The loop then keeps the first frame in
    // which its column holds something.
    int rideFrom = -1, dollFrom = -1;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rideFrom < 0 && !rows[i][2].empty()) rideFrom = static_cast<int>(i) - 1;
        if (dollFrom < 0 && !rows[i][3].empty()) dollFrom = static_cast<int>(i) - 1;
        // From the first filled cell on, an empty one is a failure: a watch that has found its
        // object must not lose it again.
        EXPECT_TRUE(rideFrom < 0 || !rows[i][2].empty()) << "frame " << i - 1;
        EXPECT_TRUE(dollFrom < 0 || !rows[i][3].empty()) << "frame " << i - 1;
    }
    // The scene change is scripted for frame 10, so the bike may turn up in that frame or in one
    // of the next two.
    EXPECT_GE(rideFrom, 10);
    EXPECT_LE(rideFrom, 12);
    // Row 90 is frame 89, the last one before key 2 goes down, with W held for 60 frames by then.
    EXPECT_GT(std::stof(rows[90][2]), 5);  // riding
    // This also fails when no ragdoll ever appeared, since dollFrom is then still -1.
    EXPECT_GT(dollFrom, 90) << "the wheelie key held loops the bike over";

    // A name that never appears is still an error, told at the end.
    RunResult never = runGame(d, headless(d, "--scene GamePlay --frames 5 --watch nobody:Transform.position"));
    EXPECT_EQ(never.status, 2);
    EXPECT_NE(never.err.find("no object \"nobody\""), std::string::npos) << never.err;
}

TEST(Runner, TraceOfScriptedKeysIsByteIdenticalRunToRun) {
    TempDir d;
    // W is held from frame 5, key 2 from 60 until 70, and F from 80. The rows checked below are
    // picked to fall inside these spans.
    d.write("in.json", R"([{"frame": 5, "key": "W", "down": true}, {"frame": 60, "key": "2", "down": true},
                           {"frame": 70, "key": "2", "down": false}, {"frame": 80, "key": "F", "down": true}])");
    // Both runs take exactly these options and differ only in the trace file and in the report
    // that the first one also writes. Asking for a report must therefore not change the trace.
    const std::string args =
        "--scene GamePlay --frames 120 --input " + quote((d / "in.json").string()) +
        " --watch gameScenario:controlHub.Vertical --watch gameScenario:controlHub.VerticalMassShift"
        " --watch GameConstant.Bikeselection --watch time.frame --watch scene.name --watch "
        "gameScenario/Canvas/TouchControls/Stick:Transform.position.x";
    RunResult a = runGame(d, headless(d, args + " --trace " + quote((d / "a.csv").string()) + " --report " +
                                             quote((d / "r.json").string())));
    ASSERT_EQ(a.status, 0) << a.err;
    // Starts on the data folder the first run has already used, so whatever progress that run
    // saved must not show in the trace either.
    RunResult b = runGame(d, headless(d, args + " --trace " + quote((d / "b.csv").string())));
    ASSERT_EQ(b.status, 0) << b.err;
    const std::string ta = readFile(d / "a.csv");
    // The raw text is compared and not the parsed numbers, so a difference in the last printed
    // digit is enough to fail.
    EXPECT_EQ(ta, readFile(d / "b.csv"));

    auto rows = readCsv(d / "a.csv");
    ASSERT_EQ(rows.size(), 121u);
    EXPECT_EQ(rows[0][0], "frame");
    EXPECT_EQ(rows[0][2], "gameScenario:controlHub.Vertical");
    // Row 59 is frame 58, more than fifty frames after W went down. The comparison is exact, so
    // the trace must print enough digits for the float to read back unchanged.
    EXPECT_EQ(std::stof(rows[59][2]), 1.0f / 1.112f);  // W held long enough: the axis is full
    // Row 61 is frame 60, the very frame in which the script presses key 2: a scripted key takes
    // effect in its own frame and not in the next.
    EXPECT_EQ(rows[61][2], "1");                       // key 2: full throttle
    // Row 90 is frame 89. F went down at frame 80, and counting both ends that makes ten frames.
    EXPECT_EQ(rows[90][3], "1");                       // ten frames of F
    // Frames count from 0, so the last of 120 is number 119.
    EXPECT_EQ(rows[120][5], "119");
    EXPECT_EQ(rows[120][6], "GamePlay");

    const json report = json::parse(readFile(d / "r.json"));
    EXPECT_EQ(report["frames"], 120);
    EXPECT_EQ(report["scene"], "GamePlay");
    // A watched value is listed in the report under the same text that was given to --watch.
    EXPECT_EQ(report["values"]["GameConstant.Bikeselection"], 0);
    EXPECT_TRUE(report["log"].is_array());
    EXPECT_TRUE(report["gui"].is_array());
    // The retained UI, so a script can find a control: the restart button, from the top left.
    const json* restart = nullptr;
    for (const json& e : report["ui"])
        if (e["name"] == "Button_R") restart = &e;
    // The pointer is followed in the next check, so the test must stop here if no control had that
    // name.
    ASSERT_NE(restart, nullptr) << report["ui"].dump();
    EXPECT_EQ((*restart)["rect"], json::parse("[888, 278, 84, 84]"));
}

TEST(Runner, StoreSetsAndConstantsBeforeTheFirstFrame) {
    TempDir d;
    // A stored text needs its own double quotes, and the single quotes around it keep the shell
    // from removing them. A bare word such as lots is refused, as HelpAndBadUse shows.
    RunResult r = runGame(d, headless(d,
                                      "--scene GamePlay --frames 2 --store-set PlayerCoins=5 --store-set Music=0.5 "
                                      "--store-set 'InviteTime=\"yesterday\"' --constant GameConstant.Bikeselection=2 "
                                      "--constant GameConstant.Level=true --watch GameConstant.Bikeselection "
                                      "--watch GameConstant.Level --report " +
                                          quote((d / "r.json").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = json::parse(readFile(d / "r.json"));
    EXPECT_EQ(report["store"]["PlayerCoins"], 5);
    EXPECT_EQ(report["store"]["Music"], 0.5);
    EXPECT_EQ(report["store"]["InviteTime"], "yesterday");
    EXPECT_EQ(report["values"]["GameConstant.Bikeselection"], 2);
    // Must come back as a JSON boolean, because a number 1 does not compare equal to true.
    EXPECT_EQ(report["values"]["GameConstant.Level"], true);
    // The progress stays for the next start.
    RunResult again =
        runGame(d, headless(d, "--scene GamePlay --frames 1 --report " + quote((d / "r2.json").string())));
    ASSERT_EQ(again.status, 0);
    // The second run sets nothing, so the 5 can only come from the data folder that the first run
    // left.
    EXPECT_EQ(json::parse(readFile(d / "r2.json"))["store"]["PlayerCoins"], 5);
}

TEST(Runner, AStoreThatIsNotAStoreIsMovedAsideAndTheGameStartsFromDefaults) {
    TempDir d;
    // The folder is made first because TempDir::write opens the file without creating any folders
    // on the way.
    std::filesystem::create_directories(d / "data");
    d.write("data/progress.db", "this is not a database, it is a shopping list\n");
    RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 2 --store-set PlayerCoins=7 --report " +
                                             quote((d / "r.json").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(d / "data/progress.db.bad"));
    // The unreadable file must survive byte for byte under its new name, so nothing the player had
    // there is lost.
    EXPECT_EQ(readFile(d / "data/progress.db.bad"), "this is not a database, it is a shopping list\n");
    const json report = json::parse(readFile(d / "r.json"));
    bool logged = false;
    for (const json& e : report["log"])
        logged = logged ||
                 (e["level"] == "error" && e["text"].get<std::string>().find("progress.db.bad") != std::string::npos);
    EXPECT_TRUE(logged) << report["log"].dump();
    // The value set on the command line arrives, which shows that the fresh store is in use and
    // not merely that the game started.
    EXPECT_EQ(report["store"]["PlayerCoins"], 7);
}

TEST(Runner, ScriptedPointersAndClicksReachTheTouchControls) {
    TempDir d;
    // A click finds its control by name, while the pointer is given by position. The last entry
    // calls a method that does not exist, to see that the run goes on.
    d.write("in.json",
            R"([{"frame": 3, "click": "Button_X"}, {"frame": 10, "pointer": "down", "x": 1100, "y": 420, "id": 0},
                           {"frame": 12, "pointer": "up", "x": 1100, "y": 420, "id": 0}, {"frame": 20, "call": "GameManager.NoSuch"}])");
    RunResult r =
        runGame(d, headless(d, "--scene GamePlay --frames 25 --input " + quote((d / "in.json").string()) +
                                   " --watch gameScenario:mobileControls.inputVector.z --trace " +
                                   quote((d / "t.csv").string()) + " --report " + quote((d / "r.json").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = readCsv(d / "t.csv");
    // Row 11 is frame 10, when the pointer goes down, and row 13 is frame 12, when it comes up.
    // The cells are compared as text, so the value at rest must be printed as a plain 0.
    EXPECT_NE(rows[11][2], "0");  // the press on the right stick deflected it
    EXPECT_EQ(rows[13][2], "0");  // pointer up cleared it
    const json report = json::parse(readFile(d / "r.json"));
    bool logged = false;
    // The unknown call is only logged. The run has already been seen to end with status 0, so a
    // wrong name in a call entry does not stop a script.
    for (const json& e : report["log"]) logged = logged || e["text"] == "call: GameManager has no method NoSuch";
    EXPECT_TRUE(logged);
}

// A script can play with the pad alone, and the report's log says what the menu focused and
// pressed.
TEST(Runner, APadScriptDrivesTheMenusAndTheReportListsFocusAndPresses) {
    TempDir d;
    // Each button goes down in one frame and up in the next, so the second dpdown counts as a new
    // press and not as the first one still held.
    d.write("in.json", R"([{"frame": 3, "pad": "dpdown", "down": true}, {"frame": 4, "pad": "dpdown", "down": false},
                           {"frame": 5, "pad": "dpdown", "down": true}, {"frame": 6, "pad": "dpdown", "down": false},
                           {"frame": 7, "pad": "a", "down": true}, {"frame": 8, "pad": "a", "down": false},
                           {"frame": 10, "pad": "b", "down": true}, {"frame": 11, "pad": "b", "down": false}])");
    RunResult r = runGame(d, headless(d, "--scene MainMenu --frames 14 --input " + quote((d / "in.json").string()) +
                                             " --report " + quote((d / "r.json").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = json::parse(readFile(d / "r.json"));
    std::vector<std::string> menu;
    // Keeps only the entries that begin with "menu: ", since rfind from position 0 can match
    // nowhere else. Other log lines may come and go without breaking the comparison.
    for (const json& e : report["log"])
        if (e["text"].get<std::string>().rfind("menu: ", 0) == 0) menu.push_back(e["text"]);
    // Three focus lines come from only two dpdown presses, so one of them is the menu's starting
    // focus. Button a then presses Btn_Garage and the focus moves into the garage. Button b counts
    // as a press of Back, and the focus returns to the button the player came from, not to the top
    // of the menu.
    const std::vector<std::string> expected = {
        "menu: focus Canvas/Mainmenu/Btn_Levels", "menu: focus Canvas/Mainmenu/Btn_FreeRide",
        "menu: focus Canvas/Mainmenu/Btn_Garage", "menu: press Canvas/Mainmenu/Btn_Garage",
        "menu: focus Canvas/Garage/Arrow_R",      "menu: press Canvas/Garage/Back",
        "menu: focus Canvas/Mainmenu/Btn_Garage"};
    EXPECT_EQ(menu, expected);
    bool focusedListed = false;
    // The default of false lets entries without a focused key count as not focused.
    for (const json& e : report["ui"])
        focusedListed = focusedListed || (e["name"] == "Btn_Garage" && e.value("focused", false));
    EXPECT_TRUE(focusedListed) << "the ui list marks the focus";
}
