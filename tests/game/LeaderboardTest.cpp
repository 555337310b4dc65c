// The leaderboard against a fake server on loopback: a won best registers the player once,
// goes out with its replay and is followed to its verdict; a server that is down keeps the ride
// in the queue until a later run reaches it; refusals say why; the token file is the user's
// alone and the token never reaches the log.
#include "net/FakeServer.h"

#include "Scripts/Leaderboard.h"
#include "Scripts/LeaderboardAccount.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Distinctive enough that finding it in a log entry can only mean the token was written there.
constexpr const char* kToken = "tok-Secret-0042";

// The fake's answers, changed by the tests between runs.
struct FakeBoard {
    FakeServer server;
    // Guards the counters and the last request, which the handlers write on the server's threads.
    // A test that reads them while the server runs takes it too.
    std::mutex m;
    int players = 0, rides = 0, polls = 0;
    Json lastRide;
    std::string lastAuth;
    int rideStatus = 202;
    Json rideReply{{"id", 31}};
    // Given out in order, one for each poll, with the last one repeated. It must not be empty,
    // since the handler indexes with size() - 1.
    std::vector<Json> verdicts{{{"status", "queued"}}, {{"status", "verified"}, {"rank", 12}, {"total", 480}}};
    Json playerReply{{"id", 7}, {"token", kToken}};
    bool checkToken = false;  // rides with another token than playerReply's get 401

    FakeBoard() {
        server.http.Post("/v1/players", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            ++players;
            res.status = 201;
            res.set_content(playerReply.dump(), "application/json");
        });
        server.http.Post("/v1/rides", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            // Counted and recorded before the token is checked, so a ride turned away with 401 is
            // in the count as well.
            ++rides;
            lastAuth = req.get_header_value("Authorization");
            lastRide = Json::parse(req.body);
            res.status = rideStatus;
            // Replaces whatever status the test has set, while the body stays rideReply.
            if (checkToken && lastAuth != "Bearer " + playerReply.value("token", std::string())) res.status = 401;
            res.set_content(rideReply.dump(), "application/json");
        });
        // Takes any id, so the number 31 and the text r-9 both reach the verdicts.
        server.http.Get(R"(/v1/rides/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            // With the default two verdicts, the first poll gets index 0 (queued), the second
            // index 1 (verified), and the third min(2, 1) = 1, verified again.
            const Json& v = verdicts[std::min(static_cast<size_t>(polls++), verdicts.size() - 1)];
            res.set_content(v.dump(), "application/json");
        });
    }
};

struct LeaderboardTest : ::testing::Test {
    fs::path dir;
    // Belongs to the fixture so that it outlives the boards and collects the entries of several
    // boards in one test.
    engine::Log log;

    void SetUp() override {
        // Named after the test and the process, so tests running at the same time share no account
        // or queue.
        dir = fs::temp_directory_path() /
              ("wheelie_leaderboard_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Only builds paths; no folder is created here. The server address is passed on untouched, so
    // a test can hand in one with a trailing slash or a bad scheme.
    LeaderboardConfig config(const std::string& server) const {
        return {server,
                "kim",
                dir / "config" / "leaderboard-account.json",
                dir / "data" / "leaderboard-queue",
                dir / "data" / "replays",
                5};
    }
    // Frames until `done` holds, or about ten seconds.
    template <class F>
    bool frames(Leaderboard& board, F done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            board.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Counts the waiting rides at any depth of the queue folder. With the error code a folder that
    // does not exist yet gives an empty walk and so 0, instead of an exception.
    size_t queued() const {
        std::error_code ec;
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir / "data" / "leaderboard-queue", ec))
            n += e.path().filename().string().rfind("ride-", 0) == 0 && e.path().extension() == ".json";
        return n;
    }
    bool logSays(const std::string& text) const {
        for (const auto& e : log.entries())
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }
};

// The fake never judges a replay, so one short frame is enough: it only has to arrive unchanged.
const Json kReplay{{"format", "wheelie replay"}, {"version", 1}, {"frames", Json::array({{0.016, Json::array()}})}};

TEST_F(LeaderboardTest, AWonBestRegistersOnceGoesOutWithItsReplayAndIsFollowedToItsRank) {
    FakeBoard fake;
    fake.server.start();
    Leaderboard board(log);
    // The slash at the end is deliberate. The later board is configured without it and must still
    // find the same account, or a second player would be registered.
    board.configure(config(fake.server.url() + "/"));
    board.submit(3, 212.5f, kReplay);
    // Read before any call to frame, so submit itself has to set the status and write the queue
    // file.
    EXPECT_EQ(board.submissionText(), "sending");
    EXPECT_EQ(queued(), 1u);  // kept before the first attempt
    ASSERT_TRUE(frames(board, [&] { return board.submissionText() == "verified, rank 12 of 480"; }))
        << board.submissionText();
    EXPECT_EQ(board.submittedLevel(), 3);
    EXPECT_EQ(queued(), 0u);
    {
        // The lock ends with this block. The handlers need the same mutex, so holding it any
        // longer would stall the second ride.
        std::lock_guard<std::mutex> lock(fake.m);
        EXPECT_EQ(fake.players, 1);
        EXPECT_EQ(fake.rides, 1);
        EXPECT_EQ(fake.lastAuth, std::string("Bearer ") + kToken);
        EXPECT_EQ(fake.lastRide["level"], 3);
        EXPECT_FLOAT_EQ(fake.lastRide["distance"].get<float>(), 212.5f);
        EXPECT_EQ(fake.lastRide["replay"], kReplay);
    }

    // A second best reuses the account kept in the config folder.
    Leaderboard later(log);
    later.configure(config(fake.server.url()));
    later.submit(4, 99, kReplay);
    ASSERT_TRUE(frames(later, [&] { return later.submissionText().rfind("verified", 0) == 0; }));
    std::lock_guard<std::mutex> lock(fake.m);
    EXPECT_EQ(fake.players, 1);
    EXPECT_EQ(fake.rides, 2);
    // The log is shared, so this covers the registration, both rides and the reuse of the saved
    // account.
    for (const auto& e : log.entries()) EXPECT_EQ(e.text.find(kToken), std::string::npos) << e.text;
}

// Nothing listens on the port at first; a later run finds the server there and sends the ride.
TEST_F(LeaderboardTest, ARideWaitsInTheQueueWhileTheServerIsDownAndGoesWhenItIsBack) {
    // Fixed, because the server that comes up later must answer at the very address the ride was
    // queued for.
    const int port = 18731;
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    {
        // This board is gone before the server starts, so the ride can reach it only through the
        // queue on disk.
        Leaderboard board(log);
        board.configure(config(url));
        board.submit(2, 150, kReplay);
        ASSERT_TRUE(frames(board, [&] { return board.submissionText() == "waiting for the server"; }))
            << board.submissionText();
        EXPECT_EQ(queued(), 1u);
        EXPECT_TRUE(logSays("the rides wait in"));
        board.submit(2, 160, kReplay);  // a better ride of the level makes the waiting one moot
        EXPECT_EQ(queued(), 1u);
    }
    FakeBoard fake;
    fake.server.start(port);
    ASSERT_EQ(fake.server.port(), port);
    Leaderboard next(log);
    next.configure(config(url));  // the next start sends what waits
    // Nothing is submitted to this board; an empty queue is the sign that the waiting ride was
    // delivered. The fake must then have seen one ride, the one of 160, and not the 150 it
    // replaced.
    ASSERT_TRUE(frames(next, [&] { return queued() == 0; }));
    std::lock_guard<std::mutex> lock(fake.m);
    EXPECT_EQ(fake.rides, 1);
    EXPECT_EQ(fake.lastRide["level"], 2);
    EXPECT_EQ(fake.lastRide["distance"], 160);
}

// Level selection asks for its board every frame: a server in trouble is not asked as often.
TEST_F(LeaderboardTest, AFailedBoardIsAskedAgainOnlyAfterAWhile) {
    FakeBoard fake;
    // Atomic because the handler counts on a server thread while the test reads.
    std::atomic<int> asked{0};
    fake.server.http.Get(R"(/v1/levels/(\d+)/top)", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.status = 503;
    });
    fake.server.start();
    Leaderboard board(log);
    board.configure(config(fake.server.url()));
    // Asks a hundred times over at least 200 ms. One request may go out; the failure it meets has
    // to hold back the rest.
    for (int i = 0; i < 100; ++i) {
        board.requestBoard(5);
        board.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(board.board(5).state, LevelBoard::State::Failed);
    EXPECT_EQ(board.board(5).error, "HTTP 503");
    EXPECT_EQ(asked.load(), 1);
}

TEST_F(LeaderboardTest, RefusalsSayWhyAndDropTheRide) {
    // The status and reply answer the posted ride. The verdicts matter only if it is accepted, and
    // an empty list leaves the fake's own in place.
    struct Case {
        int status;
        Json reply;
        std::vector<Json> verdicts;
        const char* says;
    };
    // The wording comes from the reply's reason, else from its error, and a reply that is no
    // object falls back to the HTTP status. In the last case the ride is accepted first and
    // refused by the verdict.
    const Case cases[] = {
        {400, {{"reason", "the replay does not parse"}}, {}, "refused: the replay does not parse"},
        {413, {{"error", "replay over 1 MB"}}, {}, "refused: replay over 1 MB"},
        {422, "nonsense", {}, "refused: HTTP 422"},
        {202,
         {{"id", "r-9"}},
         {{{"status", "refused"}, {"reason", "the ride ends short of the target"}}},
         "refused: the ride ends short of the target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Each case starts without an account or a queue, so nothing left by the one before can be
        // sent to the new server.
        fs::remove_all(dir);
        FakeBoard fake;
        fake.rideStatus = c.status;
        fake.rideReply = c.reply;
        if (!c.verdicts.empty()) fake.verdicts = c.verdicts;
        fake.server.start();
        Leaderboard board(log);
        board.configure(config(fake.server.url()));
        board.submit(1, 80, kReplay);
        EXPECT_TRUE(frames(board, [&] { return board.submissionText() == c.says; })) << board.submissionText();
        EXPECT_EQ(queued(), 0u);
    }
}

// A replay longer than a server takes (levels ridden on and on in one scene) is kept back with
// a status that says what to do.
TEST_F(LeaderboardTest, AReplayOverTheServersLimitIsNotSent) {
    FakeBoard fake;
    fake.server.start();
    Leaderboard board(log);
    board.configure(config(fake.server.url()));
    Json huge = kReplay;
    huge["frames"] = Json::array();
    // A frame is written as [0.016666668] and a comma, 14 bytes. Dividing the limit by 14 and
    // adding one always passes it: a limit of 1400 would give 101 frames, or 1414 bytes.
    for (size_t i = 0; i < Leaderboard::kMaxReplayBytes / 14 + 1; ++i) huge["frames"].push_back({0.016666668});
    board.submit(1, 80, huge);
    // Checked without a single frame: the size is judged in submit, before the ride gets into the
    // queue.
    EXPECT_EQ(board.submissionText(),
              "not sent: the ride is too long to send; restart the level to ride it from its start");
    EXPECT_EQ(queued(), 0u);
    // A ride of normal size still goes out afterwards, and the count of one below shows that the
    // long one never reached the server.
    board.submit(1, 81, kReplay);
    EXPECT_TRUE(frames(board, [&] { return board.submissionText() == "verified, rank 12 of 480"; }))
        << board.submissionText();
    std::lock_guard<std::mutex> lock(fake.m);
    EXPECT_EQ(fake.rides, 1);
}

// A token the server does not know (its store was reset) is replaced by a new registration.
TEST_F(LeaderboardTest, AnUnknownTokenRegistersAgainAndTheRideStillGoes) {
    FakeBoard fake;
    fake.server.start();
    // Accounts are kept by server address, so this entry is picked up only because the board is
    // configured with the same address.
    LeaderboardAccounts::save(dir / "config" / "leaderboard-account.json", {{fake.server.url(), {"5", "stale-token"}}});
    fake.checkToken = true;
    Leaderboard board(log);
    board.configure(config(fake.server.url()));
    board.submit(0, 40, kReplay);
    ASSERT_TRUE(frames(board, [&] { return board.submissionText().rfind("verified", 0) == 0; }))
        << board.submissionText();
    std::string error;
    const auto accounts = LeaderboardAccounts::load(dir / "config" / "leaderboard-account.json", error);
    EXPECT_EQ(accounts.at(fake.server.url()).token, kToken);
    std::lock_guard<std::mutex> lock(fake.m);
    // The first ride is refused with 401, one registration follows, and the same ride goes again
    // with the new token: one player, two rides. The new token has also taken the old one's place
    // in the file.
    EXPECT_EQ(fake.players, 1);
    EXPECT_EQ(fake.rides, 2);
}

// Ids go into paths and tokens into headers: answers that would bend either are not used.
TEST_F(LeaderboardTest, AHostileRegistrationIsNotUsed) {
    // The four replies are an id that would change the request path, a token whose line break
    // would start another header, a reply with no token, and an array where an object is expected.
    for (const Json& reply : {Json{{"id", "../admin"}, {"token", "t"}}, Json{{"id", 3}, {"token", "a\r\nX-Evil: 1"}},
                              Json{{"id", 3}}, Json::array()}) {
        SCOPED_TRACE(reply.dump());
        fs::remove_all(dir);
        FakeBoard fake;
        fake.playerReply = reply;
        fake.server.start();
        Leaderboard board(log);
        board.configure(config(fake.server.url()));
        board.submit(0, 40, kReplay);
        // A registration that cannot be used leaves the ride waiting, as when the server is down,
        // instead of refusing it. No account is saved, and no ride is posted without one.
        EXPECT_TRUE(frames(board, [&] { return board.submissionText() == "waiting for the server"; }))
            << board.submissionText();
        EXPECT_FALSE(fs::exists(dir / "config" / "leaderboard-account.json"));
        std::lock_guard<std::mutex> lock(fake.m);
        EXPECT_EQ(fake.rides, 0);
    }
}

TEST_F(LeaderboardTest, TheTokenFileIsReadableByTheUserOnly) {
    const fs::path file = dir / "config" / "leaderboard-account.json";
    // With a umask of 0 nothing is taken from the mode a file is created with, so the 0600 has to
    // come from save itself. The umask belongs to the whole process and is put back at once.
    const mode_t old = ::umask(0);  // whatever the umask, the file is private
    LeaderboardAccounts::save(file, {{"http://a", {"1", kToken}}});
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask leaves the permission bits; st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600);

    // One made readable by others is made private again when read.
    ::chmod(file.c_str(), 0644);
    std::string error;
    // The message is filled although the accounts are returned, so a text in error does not mean
    // that loading failed.
    const auto accounts = LeaderboardAccounts::load(file, error);
    EXPECT_EQ(accounts.at("http://a").token, kToken);
    EXPECT_NE(error.find("private again"), std::string::npos);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(error.find(kToken), std::string::npos);

    // The temporary stream closes at the end of the statement, so the text is on disk before load
    // reads it. Broken content gives an empty map and a message naming the file, not an exception.
    std::ofstream(file) << "{ not json";
    EXPECT_TRUE(LeaderboardAccounts::load(file, error).empty());
    EXPECT_NE(error.find(file.string()), std::string::npos);
}

TEST_F(LeaderboardTest, ServerAddressesAndNames) {
    // Spaces around the address and the slash at its end are dropped. Other schemes, a missing
    // host, a space inside, a user part and a missing scheme yield no address.
    EXPECT_EQ(Leaderboard::normaliseServer(" https://rides.example.org/ "), "https://rides.example.org");
    EXPECT_EQ(Leaderboard::normaliseServer("http://127.0.0.1:18700"), "http://127.0.0.1:18700");
    for (const char* bad :
         {"", "ftp://x", "file:///etc", "http://", "http://a b", "http://u@host", "rides.example.org"})
        EXPECT_FALSE(Leaderboard::normaliseServer(bad)) << bad;
    EXPECT_TRUE(Leaderboard::validName("Kim_2.0 -x"));
    // The long name has 25 characters; the others are empty or hold a slash or a line break.
    for (const char* bad : {"", "a/b", "0123456789012345678901234", "kim\n"})
        EXPECT_FALSE(Leaderboard::validName(bad)) << bad;

    Leaderboard board(log);
    // An address that cannot be used does not make configure fail: the board stays offline and
    // says so in the log.
    board.configure(config("ftp://x"));
    EXPECT_FALSE(board.online());
    EXPECT_TRUE(logSays("stays offline"));
}

}  // namespace
