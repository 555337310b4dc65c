// The level game through the game binary, headless: the first lesson won with the wheelie key
// and the next level started from the success panel; a free ride's coins and the ad stand-in.
#include "RunHelpers.h"

#include <string>

namespace {

using nlohmann::json;

// Half throttle and half-second wheelies, one a second, for `seconds`.
json wheelies(int seconds, int fromFrame = 0) {
    json script = json::array({{{"frame", 0}, {"axis", "Vertical"}, {"value", 0.5}}});
    for (int s = 1; s < seconds; ++s) {
        script.push_back({{"frame", fromFrame + s * 60}, {"key", "2"}, {"down", true}});
        script.push_back({{"frame", fromFrame + s * 60 + 30}, {"key", "2"}, {"down", false}});
    }
    return script;
}

bool logged(const json& report, const std::string& text) {
    for (const auto& e : report["log"])
        if (e["text"] == text) return true;
    return false;
}

TEST(LevelGameScenario, FirstLessonWonWithTheWheelieKeyThenTheNextLevelStartsFresh) {
    TempDir dir;
    json script = wheelies(25);
    // Well after the win: the success panel's next-level button.
    script.push_back({{"frame", 1560}, {"click", "NextLevelButton"}});
    dir.write("input.json", script.dump());
    auto args = [&](const std::string& data) {
        return "--headless --scene GamePlay --data-dir " + quote((dir / data).string()) +
               " --store-set Levelmode=1 --store-set PlayerCoins=500 --input " + quote((dir / "input.json").string()) +
               " --watch GameManager:GameManager.distanceSave --watch GameManager:GameManager.level" +
               " --watch GameManager:GameManager.tempseconds --watch time.scale";
    };

    RunResult won = runGame(dir, args("won") + " --frames 1500 --report " + quote((dir / "won.json").string()));
    ASSERT_EQ(won.status, 0) << won.err;
    const json w = json::parse(readFile(dir / "won.json"));
    EXPECT_TRUE(logged(w, "Bar bar Call Ho raha Ya Win"));
    EXPECT_FALSE(logged(w, "Bar bar Call Ho raha Ya Fail"));
    EXPECT_EQ(w["store"]["UnlockLevel"], 1);
    // The level's 50 coins, and 5 for each wheelie whose counter reached 16.
    const int coins = w["store"]["PlayerCoins"].get<int>();
    EXPECT_GE(coins, 550);
    EXPECT_EQ((coins - 550) % 5, 0);
    EXPECT_EQ(w["values"]["time.scale"], 0);
    EXPECT_GT(w["values"]["GameManager:GameManager.tempseconds"].get<double>(), 0);

    RunResult next = runGame(dir, args("next") + " --frames 1600 --report " + quote((dir / "next.json").string()));
    ASSERT_EQ(next.status, 0) << next.err;
    const json n = json::parse(readFile(dir / "next.json"));
    EXPECT_EQ(n["values"]["GameManager:GameManager.level"], 1);
    EXPECT_EQ(n["values"]["time.scale"], 1);
    // A fresh countdown of level 1, less the frames since the click.
    EXPECT_GT(n["values"]["GameManager:GameManager.tempseconds"].get<double>(), 44);
    EXPECT_LT(n["values"]["GameManager:GameManager.distanceSave"].get<double>(), 1e-6);
}

TEST(LevelGameScenario, AnUnwonLessonFailsWhenItsTimeRunsOut) {
    TempDir dir;
    RunResult r = runGame(dir, "--headless --scene GamePlay --frames 3700 --data-dir " + quote(dir.path.string()) +
                                   " --store-set Levelmode=1 --watch GameManager:GameManager.timerstart"
                                   " --report " +
                                   quote((dir / "r.json").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(readFile(dir / "r.json"));
    EXPECT_TRUE(logged(j, "Bar bar Call Ho raha Ya Fail"));
    EXPECT_EQ(j["values"]["GameManager:GameManager.timerstart"], false);
    EXPECT_FALSE(j["store"].contains("UnlockLevel"));
}

}  // namespace
