// Replays: a recorded run played back gives the same trace byte for byte, leaves the player's
// progress alone, and a bad or foreign replay is refused with a message naming the file.
#include "RunHelpers.h"

#include "app/RecordedFrames.h"
#include "app/Replay.h"

#include <string>

namespace {

using nlohmann::json;

// The first two replay tests share this script. It mixes held keys, an axis, a pointer and a call
// by name, so a recording has to carry each of these kinds of input. The entry for frame 300 takes
// effect only in a run of more than 300 frames, because frames count from 0: the 360-frame test
// reaches it, the 300-frame one ends just before.
const char* const kRide = R"([{"frame": 0, "key": "W", "down": true}, {"frame": 120, "key": "2", "down": true},
                              {"frame": 160, "key": "F", "down": true}, {"frame": 185, "key": "F", "down": false},
                              {"frame": 200, "axis": "Horizontal", "value": 0.5}, {"frame": 260, "key": "2", "down": false},
                              {"frame": 280, "pointer": "down", "x": 900, "y": 80, "id": 0},
                              {"frame": 290, "pointer": "up", "x": 900, "y": 80, "id": 0},
                              {"frame": 300, "call": "GameManager.SpawnPlayerAtNearestPoint"}])";

std::string watches() {
    std::string w;
    for (const char* f : {"position", "eulerAngles"}) w += std::string(" --watch rigid_bike:Transform.") + f;
    for (const char* f : {"bikeSpeed", "EngineRPM", "crashed", "isFrontWheelInAir"})
        w += std::string(" --watch rigid_bike:BikeController.") + f;
    return w + " --watch time.frame --watch time.scale";
}

// Names neither a scene nor a frame count. Recording runs add both; playback runs leave them out
// and take them from the replay file.
std::string base(const TempDir& d, const std::string& data) {
    return "--headless --quiet --data-dir " + quote((d / data).string()) + watches();
}

TEST(Replay, PlayedBackGivesTheSameTraceByteForByteAndLeavesTheProgressAlone) {
    TempDir d;
    d.write("in.json", kRide);
    const RunResult rec =
        runGame(d, base(d, "data") + " --scene GamePlay --frames 360 --fps 60 --store-set PlayerCoins=777" +
                       " --constant GameConstant.Bikeselection=2 --input " + quote((d / "in.json").string()) +
                       " --trace " + quote((d / "a.csv").string()) + " --record " + quote((d / "r.json").string()) +
                       " --report " + quote((d / "rec.json").string()));
    ASSERT_EQ(rec.status, 0) << rec.err;
    // Another player's data folder: the replay brings its own store and selections.
    const RunResult play =
        runGame(d, base(d, "other") + " --store-set PlayerCoins=1 --report " + quote((d / "rep.json").string()) +
                       " --replay " + quote((d / "r.json").string()) + " --trace " + quote((d / "b.csv").string()));
    ASSERT_NE(play.status, 0) << "--replay with --store-set must be refused";
    EXPECT_NE(play.err.find("drop --store-set"), std::string::npos) << play.err;

    const RunResult ok = runGame(d, base(d, "other") + " --report " + quote((d / "rep.json").string()) + " --replay " +
                                        quote((d / "r.json").string()) + " --trace " + quote((d / "b.csv").string()));
    ASSERT_EQ(ok.status, 0) << ok.err;
    const std::string a = readFile(d / "a.csv");
    EXPECT_EQ(a, readFile(d / "b.csv"));
    EXPECT_EQ(readCsv(d / "a.csv").size(), 361u);
    // The ride's store as recorded (coins picked up on the way included), kept in memory.
    const json recorded = json::parse(readFile(d / "rec.json")), replayed = json::parse(readFile(d / "rep.json"));
    EXPECT_GE(replayed["store"]["PlayerCoins"], 777);
    EXPECT_EQ(replayed["store"], recorded["store"]);
    EXPECT_FALSE(std::filesystem::exists(d / "other" / "progress.db"));
}

TEST(Replay, IrregularFrameTimesWithSeveralStepsInAFramePlayBackTheSame) {
    TempDir d;
    d.write("in.json", kRide);
    ASSERT_EQ(runGame(d, base(d, "data") + " --scene GamePlay --frames 300 --input " + quote((d / "in.json").string()) +
                             " --record " + quote((d / "r.json").string()))
                  .status,
              0);
    // Frame times as a window gives them: mostly short, now and then a long one of many steps.
    json r = json::parse(readFile(d / "r.json"));
    for (size_t i = 0; i < r["frames"].size(); ++i)
        r["frames"][i][0] = i % 37 == 0 ? 0.21 : (i % 3 == 0 ? 0.007 : 0.0173);
    // And the window resized half way.
    r["frames"][150] =
        json::array({0.0173, r["frames"][150].size() > 1 ? r["frames"][150][1] : json::array(), {960, 540}});
    d.write("jitter.json", r.dump());
    const std::string play = base(d, "x") + " --replay " + quote((d / "jitter.json").string()) + " --trace ";
    ASSERT_EQ(runGame(d, play + quote((d / "a.csv").string())).status, 0);
    ASSERT_EQ(runGame(d, play + quote((d / "b.csv").string())).status, 0);
    EXPECT_EQ(readFile(d / "a.csv"), readFile(d / "b.csv"));
    const auto rows = readCsv(d / "a.csv");
    ASSERT_EQ(rows.size(), 301u);
    EXPECT_NEAR(std::stof(rows[300][1]), 5.93f, 0.01f);  // the times were the replay's
}

// A level ridden out to the end of its countdown sets the level's best: the ride up to that
// frame is kept as the level's best replay, and plays back as the ride went.
TEST(Replay, ARecordedRideThatSetsALevelsBestIsKeptAsThatLevelsBestRide) {
    TempDir d;
    d.write("in.json", R"([{"frame": 0, "axis": "Vertical", "value": 0.5}, {"frame": 150, "key": "2", "down": true},
                           {"frame": 190, "key": "2", "down": false}])");
    const std::string trace = " --trace ";
    ASSERT_EQ(runGame(d, base(d, "data") + " --scene GamePlay --store-set Levelmode=1 --frames 3200 --fps 50 --input " +
                             quote((d / "in.json").string()) + " --record " + quote((d / "r.json").string()) + trace +
                             quote((d / "a.csv").string()))
                  .status,
              0);
    const auto best = d / "data" / "replays" / "best-level-0.json";
    ASSERT_TRUE(std::filesystem::exists(best));
    ASSERT_EQ(
        runGame(d, base(d, "x") + " --replay " + quote(best.string()) + trace + quote((d / "b.csv").string())).status,
        0);
    const std::string full = readFile(d / "a.csv"), kept = readFile(d / "b.csv");
    const auto rows = readCsv(d / "b.csv");
    EXPECT_GT(rows.size(), 2900u);  // the countdown of 60 s ran out
    EXPECT_LT(rows.size(), 3201u);
    EXPECT_EQ(full.substr(0, kept.size()), kept);
}

TEST(Replay, BadOrForeignReplaysAreRefusedWithAClearMessage) {
    TempDir d;
    ASSERT_EQ(
        runGame(d, base(d, "data") + " --scene GamePlay --frames 20 --record " + quote((d / "good.json").string()))
            .status,
        0);
    const json good = json::parse(readFile(d / "good.json"));
    auto with = [&](const std::string& pointer, const json& value) {
        json j = good;
        j[json::json_pointer(pointer)] = value;
        return j.dump();
    };
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"notjson.json", "{ frames: ", "not a replay of this game (not JSON)"},
        {"foreign.json", R"({"format": "some other game", "version": 1})", "not a replay of this game"},
        {"version.json", with("/version", 2), "another version of the game"},
        {"data.json", with("/data", "0123456789abcdef"), "recorded with other game data"},
        {"dt.json", with("/frames/3/0", -0.5), "frames[3]: the frame time must be above 0"},
        {"event.json", with("/frames/2", json::array({0.02, json::array({json::array({"warp", 1})})})),
         "frames[2][1][0]: unknown input event \"warp\""},
        {"axis.json", with("/frames/2", json::array({0.02, json::array({json::array({"axis", "Vertical", 1e9})})})),
         "the axis value is out of range"},
        {"size.json", with("/frames/2", json::array({0.02, json::array(), json::array({10, 10})})),
         "frames[2][2]: expected [width, height] of 64 to 16384 pixels"},
        {"store.json", with("/store/PlayerCoins", json::array({"int", "lots"})), "store.PlayerCoins: expected"},
        {"constant.json", with("/constants/GameConstant.Nothing", 1), "no process-wide value GameConstant.Nothing"},
        {"clock.json", with("/clock", {{"time", 1e12}, {"unscaledTime", 0}, {"physicsSteps", 0}, {"timeScale", 1}}),
         "clock.time: expected a number from 0 to"},
        // Steps far behind the clock would all be taken in the first frame.
        {"steps.json", with("/clock", {{"time", 600}, {"unscaledTime", 600}, {"physicsSteps", 3}, {"timeScale", 1}}),
         "clock.physicsSteps: expected the whole steps of the clock's time (30000)"},
        {"holds.json", with("/holds", json::array({json::array({5, 8}), json::array({7, 9})})),
         "holds[1]: expected [first, last]"},
        {"holdspast.json", with("/holds", json::array({json::array({5, 20})})), "holds[0]: expected [first, last]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.write(c.name, c.text);
        const RunResult r = runGame(d, base(d, "data") + " --replay " + quote((d / c.name).string()));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string("replay ") + (d / c.name).string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A level picked in the menus after a minute there, its ride begun behind an advertisement that
// is waited out or closed by its button (over the ride's pause button): the best ride kept
// replays from the ride's scene load, with the clock and the advertisement's hold as they were
// and without the presses the advertisement took, to the same distance.
TEST(Replay, ABestRideBegunLateAndBehindAnAdvertisementReplaysFromItsLoad) {
    const struct {
        const char* name;
        json closing;  // the presses that close the advertisement
        int rideFrom;  // when the bike is ridden: the advertisement has gone
    } cases[] = {
        {"waited out", json::array(), 3964},
        {"closed",
         json::array({{{"frame", 3700}, {"pointer", "down"}, {"x", 1220}, {"y", 660}, {"id", 0}},
                      {{"frame", 3702}, {"pointer", "up"}, {"x", 1220}, {"y", 660}, {"id", 0}}}),
         3704},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        json script =
            json::array({{{"frame", 3600}, {"scene", "LevelSelection"}}, {{"frame", 3660}, {"click", "Level_0"}}});
        for (const json& a : c.closing) script.push_back(a);
        script.push_back({{"frame", c.rideFrom}, {"axis", "Vertical"}, {"value", 0.5}});
        script.push_back({{"frame", c.rideFrom + 60}, {"key", "2"}, {"down", true}});
        for (int f = c.rideFrom + 90; f < c.rideFrom + 400; f += 36) {
            script.push_back({{"frame", f}, {"key", "F"}, {"down", true}});
            script.push_back({{"frame", f + 9}, {"key", "F"}, {"down", false}});
        }
        script.push_back({{"frame", c.rideFrom + 400}, {"key", "2"}, {"down", false}});
        d.write("in.json", script.dump());
        const std::string run = "--headless --quiet --data-dir " + quote((d / "data").string());
        ASSERT_EQ(runGame(d, run + " --scene MainMenu --frames " + std::to_string(c.rideFrom + 600) + " --input " +
                                 quote((d / "in.json").string()) + " --record " + quote((d / "whole.json").string()) +
                                 " --report " + quote((d / "a.json").string()))
                      .status,
                  0);
        const json session = json::parse(readFile(d / "a.json"));
        ASSERT_TRUE(session["store"].contains("BestDistance0")) << "the scripted ride does not win level 0";
        const auto best = d / "data" / "replays" / "best-level-0.json";
        const json kept = json::parse(readFile(best));
        EXPECT_LT(kept["frames"].size(), 1000u);
        EXPECT_GT(kept["clock"]["time"].get<double>(), 60.0);
        ASSERT_TRUE(kept.contains("holds"));
        EXPECT_EQ(kept["holds"][0][0], 0);

        ASSERT_EQ(runGame(d, "--headless --quiet --data-dir " + quote((d / "x").string()) + " --replay " +
                                 quote(best.string()) + " --report " + quote((d / "b.json").string()))
                      .status,
                  0);
        const json replayed = json::parse(readFile(d / "b.json"));
        EXPECT_EQ(replayed["store"]["BestDistance0"], session["store"]["BestDistance0"]);
    }
}

// What a replay file keeps comes back as it was: the input of a frame the screen was resized
// before, the clock it began with and the frames an advertisement held.
TEST(Replay, AReplaysFramesClockAndHoldsComeBackFromItsFile) {
    app::Replay r;
    r.data = "0123456789abcdef";
    r.scene = "GamePlay";
    r.clock = {641.1000334359705, 1200.016729252413, 32055, 1};
    const bool held[] = {false, true, true, false};
    for (bool h : held) {
        r.frames.push_back({0.02f, {}});
        r.noteHeld(h);
    }
    r.frames[0] = {0.02f, {{engine::InputEvent::Kind::Key, "W", true}}, 800, 600};
    EXPECT_EQ(r.holds, (std::vector<std::pair<long long, long long>>{{1, 2}}));
    const app::Replay back = app::Replay::parse(json::parse(r.toJson().dump()), "replay");
    ASSERT_EQ(back.frames.size(), 4u);
    EXPECT_EQ(back.frames[0].input, r.frames[0].input);
    EXPECT_EQ(back.frames[0].width, 800);
    EXPECT_EQ(back.clock, r.clock);
    EXPECT_EQ(back.holds, r.holds);
    for (long long f = 0; f < 4; ++f) EXPECT_EQ(back.heldAt(f), held[f]) << "frame " << f;
}

// Frames recorded compactly come back as a replay holds them: each its own time, the input and
// the new screen size only on the frames that had them.
TEST(Replay, RecordedFramesComeBackInTheirPlaces) {
    app::RecordedFrames rec;
    const engine::InputEvent w{engine::InputEvent::Kind::Key, "W", true};
    for (int i = 0; i < 6; ++i) {
        if (i == 1)
            rec.add({w});
        else if (i == 4)
            rec.add({}, 800, 600);
        else
            rec.add({});
        rec.setLastTime(0.01f * static_cast<float>(i + 1));
    }
    const std::vector<app::ReplayFrame> frames = rec.frames();
    ASSERT_EQ(frames.size(), 6u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_FLOAT_EQ(frames[i].dt, 0.01f * static_cast<float>(i + 1)) << i;
        EXPECT_EQ(frames[i].input, i == 1 ? std::vector<engine::InputEvent>{w} : std::vector<engine::InputEvent>{})
            << i;
        EXPECT_EQ(frames[i].width, i == 4 ? 800 : 0) << i;
        EXPECT_EQ(frames[i].height, i == 4 ? 600 : 0) << i;
    }
}

}  // namespace
