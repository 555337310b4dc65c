// A whole game as one scripted headless run of the binary: the first start, the garage, buying
// the motard with the first-run coins, level selection, level 0 won by wheelies, the next level,
// home from the pause panel and quitting from the main menu. Interstitials that come up on the
// way close by themselves; the script leaves them time.
#include "RunHelpers.h"

namespace {

using nlohmann::json;

json click(int frame, const char* name) { return {{"frame", frame}, {"click", name}}; }

TEST(Playthrough, FirstRunToQuitLeavesTheStoreAsExpected) {
    TempDir dir;
    json script = json::array();
    script.push_back(click(5, "Btn_Garage"));
    script.push_back(click(9, "Arrow_R"));
    script.push_back(click(13, "Arrow_R"));
    script.push_back(click(17, "Purchasebtn"));
    script.push_back(click(19, "Yes"));  // the purchase question
    script.push_back(click(21, "Back"));
    script.push_back(click(25, "Btn_Levels"));
    script.push_back(click(30, "Level_0"));
    // Half throttle and the wheelie key half of every second, as a player learning the lesson.
    // From the ride's first frames on: the bike's tuning makes a wheelie from a long standstill loop over.
    const int rideFrom = 40, rideTo = rideFrom + 60 * 30;
    script.push_back({{"frame", rideFrom}, {"axis", "Vertical"}, {"value", 0.5}});
    for (int f = rideFrom; f < rideTo; f += 60) {
        script.push_back({{"frame", f}, {"key", "2"}, {"down", true}});
        script.push_back({{"frame", f + 30}, {"key", "2"}, {"down", false}});
    }
    script.push_back({{"frame", rideTo}, {"axis", "Vertical"}, {"value", 0}});
    script.push_back(click(rideTo + 420, "NextLevelButton"));
    script.push_back(click(rideTo + 500, "PauseButton"));
    script.push_back(click(rideTo + 900, "HomeButton"));
    script.push_back(click(rideTo + 910, "Btn_Quit"));
    script.push_back(click(rideTo + 1300, "Yes"));
    dir.write("script.json", script.dump());

    const RunResult r =
        runGame(dir, "--headless --data-dir " + quote(dir.path.string()) + " --input " +
                         quote((dir / "script.json").string()) + " --report " + quote((dir / "report.json").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = json::parse(readFile(dir / "report.json"));
    EXPECT_EQ(report["scene"], "MainMenu");
    EXPECT_EQ(report["frames"], rideTo + 1302) << "the game quit when asked";
    const json& store = report["store"];
    EXPECT_EQ(store["firstTime"], 1);
    EXPECT_EQ(store["Bike0"], 1);
    EXPECT_EQ(store["Bike2"], 1) << "the motard was bought";
    EXPECT_FALSE(store.contains("Bike1"));
    EXPECT_EQ(store["biker"], 0) << "bought, not chosen";
    EXPECT_EQ(store["UnlockLevel"], 1) << "level 0 was won";
    EXPECT_EQ(store["Levelmode"], 0) << "the main menu's start resets the mode";
    EXPECT_EQ(store["Sound"], 0);
    // 500 spent on the motard, then level 0's 50 coins and 5 for each long wheelie.
    const int coins = store["PlayerCoins"];
    EXPECT_GE(coins, 50);
    EXPECT_EQ((coins - 50) % 5, 0) << coins;
    std::vector<std::string> scenes;
    for (const json& l : report["log"])
        if (std::string t = l["text"]; t.rfind("scene: loaded ", 0) == 0) scenes.push_back(t.substr(14));
    EXPECT_EQ(scenes, (std::vector<std::string>{"MainMenu", "LevelSelection", "GamePlay", "MainMenu"}));
    for (const json& l : report["log"]) EXPECT_NE(l["level"], "error") << l["text"];
}

}  // namespace
