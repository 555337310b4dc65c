// The leaderboard on screen: the level selection's board (offline, then a level's top 10, the
// player's rank and rival from a fake server) and the success panel's line about the ride.
#include "GameFixture.h"
#include "net/FakeServer.h"

#include "Scripts/GameManager.h"
#include "Scripts/Leaderboard.h"
#include "Scripts/LeaderboardAccount.h"
#include "Scripts/LevelLeaderboard.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiText.h"

#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::Json;

struct LeaderboardScreens : GameFixture {
    // The process id keeps test processes running side by side out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("wheelie_lbscreens_" + std::to_string(::getpid()));
    FakeServer server;
    // Guards asked, which the server's handler fills on another thread while the test reads it.
    std::mutex m;
    std::vector<std::string> asked;

    void SetUp() override {
        GameFixture::SetUp();
        fs::remove_all(dir);
        // Sends twelve riders, two more than the board has rows for. Distances fall by ten from
        // 500, so the tenth row, Row_9, shows 500 - 90 = 410.
        server.http.Get(R"(/v1/levels/(\d+)/top)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            asked.push_back(req.path);
            Json top = Json::array();
            for (int i = 0; i < 12; ++i)
                top.push_back({{"name", "rider" + std::to_string(i)}, {"distance", 500 - 10 * i}, {"ride", 100 + i}});
            res.set_content(top.dump(), "application/json");
        });
        // Answers only for player 7, the id that goOnline saves. The neighbour at rank 2, one
        // place above the player's 3, is the one the board should name as rival.
        server.http.Get(R"(/v1/players/7/rank)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json{{"rank", 3},
                                 {"total", 40},
                                 {"neighbours",
                                  {{{"name", "rider1"}, {"distance", 490}, {"ride", 101}, {"rank", 2}},
                                   {{"name", "kim"}, {"distance", 480}, {"ride", 55}, {"rank", 3}}}}}
                                .dump(),
                            "application/json");
        });
        // A ride is accepted here under id 9 and gets its verdict from the route below, which
        // answers verified at the first question.
        server.http.Post("/v1/rides", [](const httplib::Request&, httplib::Response& res) {
            res.status = 202;
            res.set_content(R"({"id": 9})", "application/json");
        });
        server.http.Get("/v1/rides/9", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"status": "verified", "rank": 12, "total": 480})", "application/json");
        });
        server.start();
    }
    void TearDown() override {
        // The runtime goes before the folder, so its leaderboard is done with the files when they
        // are deleted.
        GameFixture::TearDown();
        fs::remove_all(dir);
    }
    // Needs a loaded runtime and a started server. The account is saved before configure because
    // the fake has no route for registering: the board has to find player 7 in the file.
    Leaderboard& goOnline() {
        LeaderboardAccounts::save(dir / "account.json", {{server.url(), {"7", "secret"}}});
        Leaderboard& board = rt->system<Leaderboard>();
        board.configure({server.url(), "kim", dir / "account.json", dir / "queue", dir / "replays", 5});
        return board;
    }
    std::string text(const std::string& path) { return rt->findPath(path)->getComponent<engine::UiText>()->text; }
    bool shown(const std::string& path) { return rt->findPath(path)->activeInHierarchy(); }
    template <class F>
    bool framesUntil(F done) {
        // Sleeps between frames because the answers arrive in real time, not game time; the limit
        // is about five seconds. The condition is tested once more at the end, so a last frame
        // that meets it still counts.
        for (int i = 0; i < 1000 && !done(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
};

const std::string kBoard = "Canvas/levelSelection/LevelBoard/";

TEST_F(LeaderboardScreens, LevelSelectionSaysOfflineQuietlyWithoutAServer) {
    // The server is running, but without goOnline the board is never pointed at it.
    load("LevelSelection");
    frames(3);
    EXPECT_TRUE(shown(kBoard + "BoardOffline"));
    EXPECT_FALSE(shown(kBoard + "BoardBody"));
}

TEST_F(LeaderboardScreens, LevelSelectionShowsTheTopTenTheRankAndTheRivalAndBrowsesLevels) {
    load("LevelSelection");
    goOnline();
    ASSERT_TRUE(framesUntil([&] { return text(kBoard + "BoardBody/BoardRank") == "you: rank 3 of 40"; }));
    EXPECT_EQ(text(kBoard + "BoardBody/Row_0"), "1. rider0");
    EXPECT_FALSE(shown(kBoard + "BoardOffline"));
    EXPECT_EQ(text(kBoard + "BoardBody/BoardTitle"), "LEVEL 1 ONLINE");
    EXPECT_EQ(text(kBoard + "BoardBody/Row_9"), "10. rider9");  // ten of the twelve sent
    EXPECT_EQ(text(kBoard + "BoardBody/RowDistance_9"), "410");
    EXPECT_EQ(text(kBoard + "BoardBody/BoardRival"), "rival: rider1");

    // Levels count from 0 in the requests and from 1 in the title, so the step from level 0 asks
    // for level 1 and shows LEVEL 2.
    component<LevelLeaderboard>("LevelSelection").Next();
    ASSERT_TRUE(framesUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return !asked.empty() && asked.back() == "/v1/levels/1/top";
    }));
    EXPECT_EQ(text(kBoard + "BoardBody/BoardTitle"), "LEVEL 2 ONLINE");
}

TEST_F(LeaderboardScreens, TheSuccessPanelFollowsTheRideItShows) {
    load("GamePlay");
    Leaderboard& board = goOnline();
    const std::string line = "HUD/levelComplete/levelCompleteCard/LeaderboardStatus";
    board.submit(0, 50, Json{{"format", "wheelie replay"}});  // before this panel: another ride's
    rt->findPath("HUD/levelComplete")->setActive(true);
    // The status of the earlier ride must not appear, although the board already knows of it when
    // the panel opens.
    frames(2);
    EXPECT_EQ(text(line), "");
    // Submitted with the panel open and for the level being ridden, so this is the ride whose
    // status the line has to follow.
    board.submit(GameManager::instance(*rt)->level, 120, Json{{"format", "wheelie replay"}});
    EXPECT_TRUE(framesUntil([&] { return text(line) == "leaderboard: verified, rank 12 of 480"; })) << text(line);
}

}  // namespace
