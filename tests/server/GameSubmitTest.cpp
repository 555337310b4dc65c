// The whole road of a score: the game binary wins a level with a leaderboard set, sends the ride
// itself, and the real server re-simulates it, verifies it and ranks it.
#include "ServerFixture.h"

#include <regex>

namespace {

using namespace servertest;

// The ride id from the game's log line "... was taken by URL as ride N".
long long takenRide(const json& report) {
    const std::regex taken("was taken by .* as ride ([0-9]+)");
    for (const json& line : report["log"]) {
        std::smatch m;
        const std::string text = line.value("text", "");
        if (std::regex_search(text, m, taken)) return std::stoll(m[1]);
    }
    return -1;
}

TEST(GameSubmits, AWonLevelSentByTheGameIsVerifiedAndRanked) {
    TempDir dir;
    const std::filesystem::path script = writeWinScript(dir);
    ServerProcess server({"--db", (dir / "db").string(), "--verify-threads", "2"});
    ASSERT_TRUE(server.running()) << server.startError();
    std::filesystem::create_directories(dir / "config");
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string cmd =
        std::string(WHEELIE_BINARY) + " --headless --quiet --scene GamePlay --frames 480 --store-set Levelmode=1" +
        " --data-dir " + quote((dir / "game").string()) + " --config-dir " + quote((dir / "config").string()) +
        " --input " + quote(script.string()) + " --leaderboard " + url + " --player kim --report " +
        quote((dir / "r.json").string()) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const json report = json::parse(readFile(dir / "r.json"));
    const long long ride = takenRide(report);
    ASSERT_GT(ride, 0) << report["log"].dump(1);

    httplib::Client c = server.client();
    const json status = settled(c, ride);
    EXPECT_EQ(status["status"], "verified") << status.dump();
    EXPECT_EQ(status["rank"], 1);
    const Reply top = call(c, "GET", "/v1/levels/0/top?n=10");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body.size(), 1u) << top.body.dump();
    EXPECT_EQ(top.body[0]["name"], "kim");
    EXPECT_EQ(top.body[0]["ride"], ride);
    EXPECT_DOUBLE_EQ(top.body[0]["distance"].get<double>(), report["store"].value("BestDistance0", 0.0));
    // The queue keeps only a note of the server beside its waiting rides.
    if (std::filesystem::exists(dir / "game/leaderboard-queue")) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "game/leaderboard-queue")) {
            EXPECT_FALSE(e.path().filename().string().starts_with("ride-")) << e.path() << " still waits";
        }
    }
}

// The script of writeWinScript from frame `from` on.
json winFrom(long long from) {
    json script = json::array({{{"frame", from}, {"axis", "Vertical"}, {"value", 0.5}},
                               {{"frame", from + 60}, {"key", "2"}, {"down", true}}});
    for (long long f = 90; f < 400; f += 36) {
        script.push_back({{"frame", from + f}, {"key", "F"}, {"down", true}});
        script.push_back({{"frame", from + f + 9}, {"key", "F"}, {"down", false}});
    }
    script.push_back({{"frame", from + 400}, {"key", "2"}, {"down", false}});
    return script;
}

// Seventeen minutes of menus, an advertisement, a ride run out of time and eight minutes on its
// panel, then a restarted level 0 won and level 1 won after it: the whole run's replay is past
// the server's limit, and each best goes as its own ride and is verified.
TEST(GameSubmits, BestsSetLateInALongSessionAreSentAsTheirRidesAndVerified) {
    TempDir dir;
    constexpr long long kRestart = 90000;
    json script = json::array({{{"frame", 60000}, {"scene", "LevelSelection"}},
                               {{"frame", 60060}, {"click", "Level_0"}},
                               {{"frame", 61000}, {"axis", "Vertical"}, {"value", 0.3}},
                               {{"frame", 61300}, {"axis", "Vertical"}, {"value", 0}},
                               {{"frame", kRestart}, {"call", "GameManager.Restart"}}});
    for (const json& a : winFrom(kRestart + 1)) script.push_back(a);
    script.push_back({{"frame", kRestart + 501}, {"call", "GameManager.LevelComplete"}});
    for (const json& a : winFrom(kRestart + 502)) script.push_back(a);
    std::ofstream(dir / "long.input.json") << script.dump();
    ServerProcess server({"--db", (dir / "db").string(), "--verify-threads", "2"});
    ASSERT_TRUE(server.running()) << server.startError();
    std::filesystem::create_directories(dir / "config");
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string cmd = std::string(WHEELIE_BINARY) + " --headless --quiet --scene MainMenu --frames " +
                            std::to_string(kRestart + 1000) + " --data-dir " + quote((dir / "game").string()) +
                            " --config-dir " + quote((dir / "config").string()) + " --input " +
                            quote((dir / "long.input.json").string()) + " --leaderboard " + url +
                            " --player kim --report " + quote((dir / "r.json").string()) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const json report = json::parse(readFile(dir / "r.json"));
    EXPECT_GT(std::filesystem::file_size(dir / "game/replays/last-ride.json"), 1u << 20);

    httplib::Client c = server.client();
    for (int level : {0, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::filesystem::path best = dir / "game/replays" / ("best-level-" + std::to_string(level) + ".json");
        ASSERT_TRUE(std::filesystem::exists(best));
        EXPECT_LT(std::filesystem::file_size(best), 64u << 10);
        const json status = settled(c, level + 1);
        EXPECT_EQ(status["status"], "verified") << status.dump();
        const Reply top = call(c, "GET", "/v1/levels/" + std::to_string(level) + "/top?n=10");
        ASSERT_EQ(top.status, 200);
        ASSERT_EQ(top.body.size(), 1u) << top.body.dump();
        EXPECT_DOUBLE_EQ(top.body[0]["distance"].get<double>(),
                         report["store"].value("BestDistance" + std::to_string(level), 0.0));
    }
}

}  // namespace
