// The leaderboard server as a player's game meets it: a real process on 127.0.0.1, rides
// recorded by the game binary, forged and broken submissions, limits.
#include "ServerFixture.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

using namespace servertest;

// Rate limits high enough not to get in the way of a test that is not about them.
const std::vector<std::string> kRoomy = {"--limit-reads", "0", "--limit-players",  "0",
                                         "--limit-rides", "0", "--verify-threads", "2"};

// The list is taken by value, so the shared kRoomy stays as it is and each server gets a copy with
// its own --db. The flag takes either a path in the scratch folder or the URL that newDatabase()
// returns.
std::vector<std::string> withDb(std::vector<std::string> args, const std::string& db) {
    args.insert(args.end(), {"--db", db});
    return args;
}

// The claimed level and distance stand apart from the replay, so a test can pair an honest
// recording with a claim it does not prove.
json ride(int level, double distance, const json& replay) {
    return {{"level", level}, {"distance", distance}, {"replay", replay}};
}

// A free ride (no countdown ends it) of 150000 long frames, each as many physics steps as a
// frame may take: some ten seconds of CPU time, in under a megabyte.
json endlessRide(const json& replay) {
    // Starting from a real recording keeps its other fields, the game data mark among them, so the
    // ride gets past the checks made on submission and reaches a verifier.
    json endless = replay;
    endless["store"] = json::object();
    // One frame is written as "[0.3]" and a comma, 6 bytes, so 150000 of them come to about 900 KB
    // and stay under the size limit that BadRequestsGetAClearErrorAndChangeNothing goes over.
    endless["frames"] = json(std::vector<json>(150000, json::array({0.3})));
    return endless;
}

// EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one. After a failure the caller gets -1 and goes on with an id that names
// no ride.
long long submit(httplib::Client& c, const std::string& token, const json& body) {
    const Reply r = call(c, "POST", "/v1/rides", body.dump(), token);
    EXPECT_EQ(r.status, 202) << r.body.dump();
    return r.status == 202 ? r.body["id"].get<long long>() : -1;
}

// Follows two honest rides from submission through the queue to the board, the rank query and the
// replay download. Ann claims her full distance and bo less, which fixes their order for the
// checks that follow.
TEST(LeaderboardServer, AScriptedWinIsVerifiedRankedAndServedAsAGhost) {
    TempDir dir;
    const RecordedRide win = recordWin(dir);
    ServerProcess server(withDb(kRoomy, (dir / "db").string()));
    ASSERT_TRUE(server.running()) << server.startError();
    httplib::Client c = server.client();
    const auto [ann, annToken] = newPlayer(c, "Ann");
    const auto [bo, boToken] = newPlayer(c, "bo_2.x");

    const long long first = submit(c, annToken, ride(0, win.distance, win.replay));
    const json verified = settled(c, first);
    EXPECT_EQ(verified["status"], "verified") << verified.dump();
    EXPECT_EQ(verified["rank"], 1);
    EXPECT_EQ(verified["of"], 1);
    // The same ride claimed for less still proves that much; it ranks behind the earlier one.
    // Sent as a form, as a bare HTTP client does: the body is still read as JSON.
    const Reply sent =
        call(c, "POST", "/v1/rides", ride(0, 100, win.replay).dump(), boToken, "application/x-www-form-urlencoded");
    // The body is const, and reading a missing key of a const json is undefined, so the test has
    // to stop here unless the submission was accepted and carries an id.
    ASSERT_EQ(sent.status, 202) << sent.body.dump();
    const long long second = sent.body["id"];
    EXPECT_EQ(settled(c, second)["status"], "verified");
    EXPECT_EQ(settled(c, second)["rank"], 2);

    const Reply top = call(c, "GET", "/v1/levels/0/top?n=10");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body.size(), 2u);
    EXPECT_EQ(top.body[0]["name"], "Ann");
    EXPECT_EQ(top.body[0]["ride"], first);
    // The distance has been through JSON text and the database and must come back as it was
    // claimed, not rounded for display.
    EXPECT_DOUBLE_EQ(top.body[0]["distance"].get<double>(), win.distance);
    EXPECT_EQ(top.body[1]["player"], bo);
    EXPECT_EQ(call(c, "GET", "/v1/levels/0/top?n=1").body.size(), 1u);

    const Reply rank = call(c, "GET", "/v1/players/" + std::to_string(bo) + "/rank?level=0");
    ASSERT_EQ(rank.status, 200);
    EXPECT_EQ(rank.body["rank"], 2);
    EXPECT_EQ(rank.body["of"], 2);
    // The list holds the player's own entry as well as the riders around it: for bo, second of
    // two, that is Ann and then bo.
    ASSERT_EQ(rank.body["neighbours"].size(), 2u);
    EXPECT_EQ(rank.body["neighbours"][0]["player"], ann) << "the rider above: the ghost to race";
    // Ann has no ride on level 1. Over HTTP her missing rank is null, where the storage interface
    // gives rank 0.
    EXPECT_EQ(call(c, "GET", "/v1/players/" + std::to_string(ann) + "/rank?level=1").body["rank"], nullptr);

    const Reply ghost = call(c, "GET", "/v1/rides/" + std::to_string(first) + "/replay");
    ASSERT_EQ(ghost.status, 200);
    // This compares parsed JSON, so key order and spacing may differ from what was sent, but no
    // field or frame may.
    EXPECT_EQ(ghost.body, win.replay);
    const Reply levels = call(c, "GET", "/v1/levels");
    // The server names the same game data as the recording; a replay that carries another value is
    // turned away with 422, as the forged rides show.
    EXPECT_EQ(levels.body["data"], win.replay["data"]);
    EXPECT_EQ(levels.body["levels"][0]["target"], 60);
}

// Forgeries are caught at two points. What shows in the replay itself is answered at once with
// 422; what only riding it again can show is accepted with 202, and the refusal comes later in the
// ride's status.
TEST(LeaderboardServer, ForgedRidesAreRefusedWithTheirReasonAndListNothing) {
    TempDir dir;
    const RecordedRide win = recordWin(dir);
    ServerProcess server(withDb(kRoomy, (dir / "db").string()));
    ASSERT_TRUE(server.running()) << server.startError();
    httplib::Client c = server.client();
    const auto [id, token] = newPlayer(c, "cheat");

    json cut = win.replay;
    // Keeps the first 200 of the 480 or so frames the win takes, so the ride is honest as far as
    // it goes but stops before the finish. The recording must have at least 200 frames for this
    // range to be valid.
    cut["frames"] = json(std::vector<json>(win.replay["frames"].begin(), win.replay["frames"].begin() + 200));
    json otherData = win.replay;
    otherData["data"] = "0123456789abcdef";
    json tooFast = win.replay;
    // Frames of 0.001 s make 1000 a second, twice the 500 that the refusal names as the limit.
    tooFast["frames"] = json(std::vector<json>(2000, json::array({0.001})));
    struct Case {
        const char* what;
        json body;
        int status;          // of the submission
        const char* reason;  // in the refusal
    };
    // Each body spoils one thing and leaves the rest honest, so the reason found can only come
    // from that change. The claims of 100 are within what the recording proves, which keeps the
    // distance from being the cause.
    const Case cases[] = {
        {"more distance", ride(0, win.distance + 50, win.replay), 202, "not the"},
        {"another level", ride(1, 100, win.replay), 202, "wins level 0, not level 1"},
        {"cut short", ride(0, 100, cut), 202, "ends before it wins level 0"},
        {"other game data", ride(0, 100, otherData), 422, "recorded with other game data"},
        {"more frames a second than a display", ride(0, 100, tooFast), 422, "faster than 500 frames a second"},
    };
    for (const Case& k : cases) {
        const Reply r = call(c, "POST", "/v1/rides", k.body.dump(), token);
        // A wrong status ends the test, since the next line reads an id that only an accepted ride
        // has.
        ASSERT_EQ(r.status, k.status) << k.what << ": " << r.body.dump();
        // Brings both kinds of refusal into one variable: the settled status, with its text under
        // "reason", or the direct answer, with its text under "error".
        const json refusal = k.status == 202 ? settled(c, r.body["id"].get<long long>()) : r.body;
        if (k.status == 202) {
            EXPECT_EQ(refusal["status"], "refused") << k.what;
        }
        const std::string why = refusal.value(k.status == 202 ? "reason" : "error", "");
        EXPECT_NE(why.find(k.reason), std::string::npos) << k.what << ": " << why;
    }
    // Levels 0 and 1 are the ones the forgeries claimed. A board without rides is an empty array
    // and its riders count 0; neither is an error.
    for (int level : {0, 1}) {
        EXPECT_EQ(call(c, "GET", "/v1/levels/" + std::to_string(level) + "/top").body, json::array());
        EXPECT_EQ(
            call(c, "GET", "/v1/players/" + std::to_string(id) + "/rank?level=" + std::to_string(level)).body["of"], 0);
    }
    // Takes 1 as the first ride's id in a new database, here the "more distance" case, which was
    // accepted and then refused.
    EXPECT_EQ(call(c, "GET", "/v1/rides/1/replay").status, 404) << "a refused ride is no ghost";
}

// Sends requests that must be turned down in the direct answer, with no ride queued, then looks
// for anything they left in the database.
TEST(LeaderboardServer, BadRequestsGetAClearErrorAndChangeNothing) {
    TempDir dir;
    const RecordedRide win = recordWin(dir);
    ServerProcess server(withDb(kRoomy, (dir / "db").string()));
    ASSERT_TRUE(server.running()) << server.startError();
    httplib::Client c = server.client();
    const auto [id, token] = newPlayer(c, "Ann");
    const std::string good = ride(0, 100, win.replay).dump();
    const std::string me = "/v1/players/" + std::to_string(id);
    std::string wrongToken = token;
    // The last character is swapped for one that surely differs, '0' for '1' and any other for
    // '0', so the player's id and the token's length stay right and only the secret part is wrong.
    wrongToken.back() = wrongToken.back() == '0' ? '1' : '0';
    // A token starts with the player's id and a dot. This puts the next id before Ann's own
    // secret, which must not open another account.
    const std::string othersToken = std::to_string(id + 1) + token.substr(token.find('.'));
    json textLevel = ride(0, 100, win.replay);
    textLevel["level"] = "0";
    json unparsable = win.replay;
    // Spoils the fourth frame only; the error has to name it by its index from zero, frames[3].
    unparsable["frames"][3] = "fast";

    struct Case {
        const char* what;
        std::string method, path, body, token;
        int status;
        const char* error;
    };
    // Bodies of the wrong form or type get 400, and well-formed ones with unacceptable content
    // 422. The values sit near the limits where that matters: the long name has 25 letters against
    // 24 allowed, and the padding of 1100000 bytes is just over the 1048576 of a megabyte. The
    // error column is a fragment, so the wording around it may change.
    const Case cases[] = {
        {"not JSON", "POST", "/v1/rides", "{\"level\": 0,", token, 400, "not JSON"},
        {"not an object", "POST", "/v1/rides", "[0, 100]", token, 400, "a JSON object"},
        {"no replay", "POST", "/v1/rides", R"({"level": 0, "distance": 100})", token, 400, "no \"replay\""},
        {"level not a number", "POST", "/v1/rides", textLevel.dump(), token, 400, "level"},
        {"unknown level", "POST", "/v1/rides", ride(99, 100, win.replay).dump(), token, 422, "no level 99"},
        {"negative distance", "POST", "/v1/rides", ride(0, -5, win.replay).dump(), token, 400, "distance"},
        {"replay not an object", "POST", "/v1/rides", ride(0, 100, "replay").dump(), token, 400, "replay"},
        {"not a replay", "POST", "/v1/rides", ride(0, 100, json{{"format", "zip"}}).dump(), token, 422, "not a replay"},
        {"unparsable replay", "POST", "/v1/rides", ride(0, 100, unparsable).dump(), token, 422, "frames[3]"},
        {"over a megabyte", "POST", "/v1/rides", ride(0, 100, json{{"pad", std::string(1100000, 'x')}}).dump(), token,
         413, "larger than"},
        {"no token", "POST", "/v1/rides", good, "", 401, "token"},
        {"wrong token", "POST", "/v1/rides", good, wrongToken, 401, "token"},
        {"another player's id", "POST", "/v1/rides", good, othersToken, 401, "token"},
        {"not a token", "POST", "/v1/rides", good, "letmein", 401, "token"},
        {"empty name", "POST", "/v1/players", R"({"name": ""})", "", 422, "1 to 24"},
        {"long name", "POST", "/v1/players", R"({"name": "abcdefghijklmnopqrstuvwxy"})", "", 422, "1 to 24"},
        {"slash in name", "POST", "/v1/players", R"({"name": "a/b"})", "", 422, "only letters"},
        {"only dots", "POST", "/v1/players", R"({"name": "..."})", "", 422, "a letter or a digit"},
        {"name taken", "POST", "/v1/players", R"({"name": "ANN"})", "", 409, "taken"},
        {"name not a string", "POST", "/v1/players", R"({"name": 7})", "", 400, "string"},
        {"unknown level's top", "GET", "/v1/levels/20/top", "", "", 404, "no level 20"},
        {"too many", "GET", "/v1/levels/0/top?n=1000", "", "", 400, "n:"},
        {"unknown ride", "GET", "/v1/rides/77", "", "", 404, "no ride 77"},
        {"unknown player", "GET", "/v1/players/77/rank?level=0", "", "", 404, "no player 77"},
        {"rank without level", "GET", me + "/rank", "", "", 400, "level"},
        {"unknown path", "GET", "/v1/nothing", "", "", 404, "no such path"},
    };
    for (const Case& k : cases) {
        const Reply r = call(c, k.method, k.path, k.body, k.token);
        EXPECT_EQ(r.status, k.status) << k.what << ": " << r.body.dump();
        // value() throws on anything but an object, so a reply that is not JSON becomes an empty
        // string here and fails the search below with its case named.
        const std::string error = r.body.is_object() ? r.body.value("error", "") : "";
        EXPECT_NE(error.find(k.error), std::string::npos) << k.what << ": " << r.body.dump();
    }
    EXPECT_EQ(call(c, "GET", "/v1/rides/1").status, 404) << "no refused request left a ride";
    EXPECT_EQ(call(c, "GET", "/v1/players/" + std::to_string(id + 1) + "/rank?level=0").status, 404)
        << "no refused request left a player";
}

TEST(LeaderboardServer, TooManyRequestsAreToldWhenToComeBack) {
    TempDir dir;
    const RecordedRide win = recordWin(dir);
    // One new player and one ride are soon used up, and 60 reads are fewer than the 100 tries
    // firstRefusal makes.
    ServerProcess server(
        {"--db", (dir / "db").string(), "--limit-players", "1", "--limit-rides", "1", "--limit-reads", "60"});
    ASSERT_TRUE(server.running()) << server.startError();
    httplib::Client c = server.client();
    // Repeats a request until one is refused with 429, without fixing which one it is. After 100
    // tries it gives an empty Reply, whose status 0 fails the caller's check.
    auto firstRefusal = [&](auto request) {
        for (int i = 0; i < 100; ++i) {
            const Reply r = request(i);
            if (r.status == 429) return r;
        }
        return Reply{};
    };
    std::string token;
    const Reply players = firstRefusal([&](int i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'p');
        Reply r = call(c, "POST", "/v1/players", json{{"name", name}}.dump());
        // Only a created player's answer holds a token. The last one is kept because the ride loop
        // needs a valid player; otherwise it would meet 401 and never the limit.
        if (r.status == 201) token = r.body["token"];
        return r;
    });
    EXPECT_EQ(players.status, 429);
    // stoi throws on an empty string, so a missing header is read as 0 and fails the comparison
    // instead.
    EXPECT_GE(std::stoi(players.retryAfter.empty() ? "0" : players.retryAfter), 1);
    const Reply rides =
        firstRefusal([&](int) { return call(c, "POST", "/v1/rides", ride(0, 100, win.replay).dump(), token); });
    EXPECT_EQ(rides.status, 429);
    EXPECT_NE(rides.body.value("error", "").find("rides from this player"), std::string::npos) << rides.body.dump();
    const Reply reads = firstRefusal([&](int) { return call(c, "GET", "/v1/levels/0/top"); });
    EXPECT_EQ(reads.status, 429);
    EXPECT_FALSE(reads.retryAfter.empty());
}

TEST(LeaderboardServer, AReplayThatWouldRunForeverIsStoppedAndTheServerGoesOn) {
    TempDir dir;
    const RecordedRide win = recordWin(dir);
    // The endless ride needs about ten seconds of CPU time and is allowed one. With a single
    // verifier the honest ride that follows can pass only if that verifier's place is free again.
    ServerProcess server({"--db", (dir / "db").string(), "--verify-cpu", "1", "--verify-threads", "1"});
    ASSERT_TRUE(server.running()) << server.startError();
    httplib::Client c = server.client();
    const auto [id, token] = newPlayer(c, "Ann");
    const json stopped = settled(c, submit(c, token, ride(0, 100, endlessRide(win.replay))));
    EXPECT_EQ(stopped["status"], "refused");
    EXPECT_NE(stopped.value("reason", "").find("CPU time"), std::string::npos) << stopped.dump();
    EXPECT_EQ(settled(c, submit(c, token, ride(0, win.distance, win.replay)))["status"], "verified");
}

TEST(LeaderboardServer, AVerifierKilledMidRideIsReplacedAndTheRideBehindItStillVerified) {
    TempDir dir;
    const RecordedRide win = recordWin(dir);
    // Limits of 30 and 60 are well above the ten seconds or so the endless ride takes, so only the
    // kill can end it. One verifier keeps the second ride waiting behind it.
    ServerProcess server(
        {"--db", (dir / "db").string(), "--verify-threads", "1", "--verify-cpu", "30", "--verify-wall", "60"});
    ASSERT_TRUE(server.running()) << server.startError();
    httplib::Client c = server.client();
    const auto [id, token] = newPlayer(c, "Ann");
    const long long playing = submit(c, token, ride(0, 100, endlessRide(win.replay)));
    const long long waiting = submit(c, token, ride(0, win.distance, win.replay));
    // Long enough for the verifier to take up the first ride, and far short of that ride's end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<pid_t> verifiers = childrenOf(server.pid());
    // The one verifying thread shows as one child process. The count must hold before the first
    // entry is used as the target of the signal.
    ASSERT_EQ(verifiers.size(), 1u);
    kill(verifiers[0], SIGKILL);
    const json lost = settled(c, playing);
    // The ride that was playing is refused, not queued again, while the one behind it goes to the
    // new verifier.
    EXPECT_EQ(lost["status"], "refused");
    EXPECT_NE(lost.value("reason", "").find("could not verify"), std::string::npos) << lost.dump();
    EXPECT_EQ(settled(c, waiting)["status"], "verified");
}

TEST(LeaderboardServer, ServersOnOnePostgresDatabaseShareOneQueue) {
    PostgresCluster cluster;
    if (!cluster.skipReason().empty()) GTEST_SKIP() << cluster.skipReason();
    TempDir dir;
    const RecordedRide win = recordWin(dir);
    const std::string db = cluster.newDatabase();
    ServerProcess a(withDb(kRoomy, db)), b(withDb(kRoomy, db));
    ASSERT_TRUE(a.running()) << a.startError();
    ASSERT_TRUE(b.running()) << b.startError();
    httplib::Client ca = a.client(), cb = b.client();
    std::vector<std::pair<long long, std::string>> players;
    // Even riders go through server a and odd ones through b, so both write to the same tables.
    for (int i = 0; i < 6; ++i) players.push_back(newPlayer(i % 2 ? cb : ca, "rider" + std::to_string(i)));
    std::vector<long long> rides;
    // Claims fall by one from rider to rider, all within what the recording proves, so the board's
    // order must be that of the rides vector.
    for (int i = 0; i < 6; ++i)
        rides.push_back(
            submit(i % 2 ? cb : ca, players[static_cast<size_t>(i)].second, ride(0, win.distance - i, win.replay)));
    rides.push_back(submit(ca, players[0].second, ride(0, win.distance + 50, win.replay)));
    // A scene name with a NUL in it, which PostgreSQL text cannot hold, in a reason.
    json nul = win.replay;
    // The length has to be given: built from the literal alone, the string would end at the NUL
    // and hold only the six letters.
    nul["scene"] = std::string("Garage\0", 7);
    rides.push_back(submit(cb, players[1].second, ride(0, 100, nul)));
    // Asks b about rides of which half were sent to a, so their states must come from the shared
    // database.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(settled(cb, rides[i])["status"], "verified") << i;
    EXPECT_EQ(settled(ca, rides[6])["status"], "refused");
    const json unknownScene = settled(ca, rides[7]);
    EXPECT_EQ(unknownScene["status"], "refused") << unknownScene.dump();
    const std::string why = unknownScene.value("reason", "");
    EXPECT_NE(why.find("Scenes/Garage"), std::string::npos) << why;
    EXPECT_EQ(why.find(WHEELIE_ASSET_DIR), std::string::npos) << "the server's folders stay its own: " << why;
    const Reply top = call(cb, "GET", "/v1/levels/0/top");
    // Six entries, one for each rider: the two refused rides add none, and the riders who sent
    // them keep their verified ones.
    ASSERT_EQ(top.body.size(), 6u);
    EXPECT_EQ(top.body[0]["ride"], rides[0]);
    EXPECT_EQ(top.body[5]["ride"], rides[5]);
    EXPECT_EQ(call(ca, "GET", "/v1/levels/0/top").body, top.body);
}

}  // namespace
