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
    const std::string cmd = std::string(WHEELIE_BINARY) + " --headless --quiet --scene GamePlay --frames 480 --store-set Levelmode=1" +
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

} // namespace
