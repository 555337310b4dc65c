// The game binary and a leaderboard server (a fake on loopback): a scripted headless win is
// submitted with the replay that rode it, and that replay wins again when ridden back; a
// rival's replay rides into the ghost the game draws; headless runs reach a server only when
// the command line names one.
#include "RunHelpers.h"
#include "net/FakeServer.h"

#include <mutex>
#include <sys/stat.h>

namespace {

using nlohmann::json;

// Half throttle and half-second wheelies, one a second: wins the first level.
std::string winningScript() {
    json script = json::array({{{"frame", 0}, {"axis", "Vertical"}, {"value", 0.5}}});
    // s runs from 1 to 24: the first press is at frame 60, and the last is at 1440 with its
    // release at 1470, inside the 1500 frames of the winning run.
    for (int s = 1; s < 25; ++s) {
        script.push_back({{"frame", s * 60}, {"key", "2"}, {"down", true}});
        script.push_back({{"frame", s * 60 + 30}, {"key", "2"}, {"down", false}});
    }
    return script.dump();
}

struct Fake {
    FakeServer server;
    // The handlers run on the server's threads, so they and the tests hold this lock whenever they
    // touch players or rides.
    std::mutex m;
    std::vector<json> players, rides;
    // Both routes are set up before start(), so no request can arrive ahead of its handler.
    Fake() {
        server.http.Post("/v1/players", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            players.push_back(json::parse(req.body));
            res.status = 201;
            res.set_content(R"({"id": 4, "token": "tok-run-77"})", "application/json");
        });
        server.http.Post("/v1/rides", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            rides.push_back(json::parse(req.body));
            // A ride is taken only with the token handed out by /v1/players, so the game has to
            // register first and then use what it got. The ride is recorded either way, and a
            // wrong token shows up as a 401.
            res.status = req.get_header_value("Authorization") == "Bearer tok-run-77" ? 202 : 401;
            res.set_content(R"({"id": 1})", "application/json");
        });
        server.start();
    }
};

// Looks for part of a line, so callers need not know the text around it.
bool logged(const json& report, const std::string& text) {
    for (const auto& e : report["log"])
        if (e["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

TEST(LeaderboardRun, AScriptedWinIsSubmittedWithAReplayThatWinsAgain) {
    TempDir d;
    Fake fake;
    d.write("win.json", winningScript());
    // Both folders are inside the temporary directory, so the run neither reads nor changes the
    // account or progress of whoever runs the tests.
    const RunResult r =
        runGame(d, "--headless --scene GamePlay --frames 1500 --store-set Levelmode=1 --data-dir " +
                       quote((d / "data").string()) + " --config-dir " + quote((d / "config").string()) + " --input " +
                       quote((d / "win.json").string()) + " --leaderboard " + fake.server.url() +
                       " --player kim --report " + quote((d / "r.json").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = json::parse(readFile(d / "r.json"));
    EXPECT_TRUE(logged(report, "was taken by " + fake.server.url() + " as ride 1"));
    // The token is a credential, so it must not turn up in a log that players may pass on.
    EXPECT_FALSE(logged(report, "tok-run-77"));
    std::lock_guard<std::mutex> lock(fake.m);
    ASSERT_EQ(fake.players.size(), 1u);
    EXPECT_EQ(fake.players[0]["name"], "kim");
    ASSERT_EQ(fake.rides.size(), 1u);
    const json& ride = fake.rides[0];
    EXPECT_EQ(ride["level"], 0);
    EXPECT_FLOAT_EQ(ride["distance"].get<float>(), report["store"]["BestDistance0"].get<float>());
    // rfind with position 0 gives 0 only for a name that starts with "ride-", so an accepted ride
    // must have left the queue. The iterator throws if the folder does not exist, which means the
    // game must have created it.
    for (const auto& e : std::filesystem::recursive_directory_iterator(d / "data" / "leaderboard-queue"))
        EXPECT_NE(e.path().filename().string().rfind("ride-", 0), 0u) << "still queued: " << e.path();
    struct stat st {};
    ASSERT_EQ(::stat((d / "config" / "leaderboard-account.json").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600);

    // What a server does with it: ride it back, which wins the level with the same distance.
    d.write("ride.json", ride["replay"].dump());
    // No scene, input or stored setting is passed, so the level has to be won from what the replay
    // holds.
    ASSERT_EQ(runGame(d, "--headless --replay " + quote((d / "ride.json").string()) + " --report " +
                             quote((d / "back.json").string()) + " --ghost-out " + quote((d / "ghost.json").string()))
                  .status,
              0);
    const json back = json::parse(readFile(d / "back.json"));
    EXPECT_TRUE(logged(back, "Bar bar Call Ho raha Ya Win"));
    // Compared exactly, without a tolerance: riding the replay must repeat the first run, not
    // merely come close to it.
    EXPECT_EQ(back["store"]["BestDistance0"], report["store"]["BestDistance0"]);
    // The rival's ghost made from it is the ghost the game kept of its own ride.
    EXPECT_EQ(json::parse(readFile(d / "ghost.json")),
              json::parse(readFile(d / "data" / "replays" / "ghost-level-0.json")));
}

TEST(LeaderboardRun, HeadlessRunsReachAServerOnlyWhenTheCommandLineNamesIt) {
    TempDir d;
    Fake fake;
    std::filesystem::create_directories(d / "config");
    // The config names a server that is really listening, so a request made because of it would be
    // recorded by the fake.
    d.write("config/leaderboard.json", json{{"server", fake.server.url()}, {"name", "kim"}}.dump());
    d.write("win.json", winningScript());
    ASSERT_EQ(runGame(d, "--headless --scene GamePlay --frames 400 --store-set Levelmode=1 --data-dir " +
                             quote((d / "data").string()) + " --config-dir " + quote((d / "config").string()) +
                             " --input " + quote((d / "win.json").string()))
                  .status,
              0);
    std::lock_guard<std::mutex> lock(fake.m);
    EXPECT_TRUE(fake.players.empty());
    EXPECT_TRUE(fake.rides.empty());
}

TEST(LeaderboardRun, BadLeaderboardOptionsAreRefused) {
    TempDir d;
    // Each case has one thing wrong. The address beside 'a/b' is well formed, so only the name can
    // be refused; the shell strips the quotes around it, which is why the message shows a/b
    // without them.
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--leaderboard ftp://x", "--leaderboard ftp://x: expected an http:// or https:// address, or off"},
        {"--leaderboard http://127.0.0.1:1 --player 'a/b'", "--player a/b: expected 1 to 24 letters"},
        {"--ghost-out g.json", "--ghost-out goes with --replay"},
    };
    for (const auto& c : cases) {
        const RunResult r =
            runGame(d, std::string("--headless --frames 1 --data-dir ") + quote(d.path.string()) + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
