// The game as a player meets it, through the game binary: a finger tap on the start screen,
// holding R, and a thumb resting on the touch stick.
#include "RunHelpers.h"

using nlohmann::json;

namespace {

std::string headless(const TempDir& d, const std::string& more) {
    return "--headless --quiet --data-dir " + quote((d / "data").string()) + " " + more;
}

// A finger on the chopper in the middle of the start screen opens its scene, as a click does.
TEST(Play, AFingerTapOnAStartScreenBikeOpensItsScene) {
    TempDir d;
    d.write("in.json", R"([{"frame": 20, "pointer": "down", "x": 638, "y": 320, "id": 0},
                           {"frame": 22, "pointer": "up", "x": 638, "y": 320, "id": 0}])");
    RunResult r =
        runGame(d, headless(d, "--scene tolvar_MainMenu --frames 30 --input " + quote((d / "in.json").string()) +
                                   " --watch scene.name --trace " + quote((d / "t.csv").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = readCsv(d / "t.csv");
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows[20][2], "tolvar_MainMenu");
    EXPECT_EQ(rows[21][2], "tolvar_JS_chop");
}

// Each frame with R held restarts the start sound; the one of the frame before is cut off, so
// the report's audio list holds one start sound, not one per frame.
TEST(Play, HoldingRPlaysOneStartSoundAtATime) {
    TempDir d;
    d.write("in.json", R"([{"frame": 100, "key": "R", "down": true}])");
    RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 130 --input " + quote((d / "in.json").string()) +
                                             " --report " + quote((d / "r.json").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = json::parse(readFile(d / "r.json"));
    int starts = 0;
    for (const json& s : report["audio"]) starts += s["clip"] == "engine_start" && s["playing"] == true;
    EXPECT_EQ(starts, 1) << report["audio"].dump();
}

// A pointer pressed on the throttle side of the stick and then held still keeps the bike
// accelerating: the stick drives the "Vertical" axis, which the keyboard side turns into the
// hub's throttle every frame. Lifting it lets go.
TEST(Play, AThumbHeldStillOnTheStickKeepsDriving) {
    TempDir d;
    // The stick covers x 1000..1250, y 250..500: this is straight up from its middle, 0.6 of the way.
    d.write("in.json", R"([{"frame": 10, "pointer": "down", "x": 1125, "y": 450, "id": 0},
                           {"frame": 200, "pointer": "up", "x": 1125, "y": 450, "id": 0}])");
    RunResult r = runGame(d, headless(d, "--scene GamePlay --frames 220 --input " + quote((d / "in.json").string()) +
                                             " --watch gameScenario:controlHub.Vertical"
                                             " --watch SportBike/rigid_bike:BikeController.bikeSpeed --trace " +
                                             quote((d / "t.csv").string())));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = readCsv(d / "t.csv");
    ASSERT_EQ(rows.size(), 221u);
    const float held = std::stof(rows[12][2]);
    EXPECT_GT(held, 0.3f);
    for (int frame = 12; frame < 200; ++frame)
        ASSERT_EQ(std::stof(rows[static_cast<size_t>(frame) + 1][2]), held) << "frame " << frame;
    EXPECT_GT(std::stof(rows[200][3]), 15.0f) << "km/h after three seconds of throttle";
    EXPECT_EQ(std::stof(rows[203][2]), 0.0f);
}

}  // namespace
