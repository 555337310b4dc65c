// The storage interface, run the same on both back ends: SQLite in a folder and a PostgreSQL
// cluster of the test's own.
#include "ServerFixture.h"
#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace server;

// Drives the storage interface through the path a ride takes: a player is added, a ride queued,
// claimed as a job and finished as verified or refused, after which boards and standings are read.
// SetUp opens the back end that the test's parameter names, and the tests then use only the shared
// store pointer, so both must behave alike. Rides must be claimed before they are finished, and
// claims come oldest first, which the helper that finishes a ride in one step relies on. Two later
// tests cover claims from several threads and a store opened again after a stop.
class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    // The order of these members matters: they are destroyed from the last to the first, so the
    // store closes before its cluster stops and before its folder is removed.
    servertest::TempDir dir;
    std::optional<servertest::PostgresCluster> cluster;
    std::unique_ptr<Storage> store;

    void SetUp() override {
        if (GetParam() == "sqlite") {
            store = std::make_unique<SqliteStorage>(dir.path);
            return;
        }
        // The cluster is made only for this parameter, so the SQLite runs do not start one.
        // Skipping in SetUp keeps the test body from running with a null store.
        cluster.emplace();
        if (!cluster->skipReason().empty()) GTEST_SKIP() << cluster->skipReason();
        store = std::make_unique<PostgresStorage>(cluster->newDatabase(), 8);
    }

    // value() throws when the name is already taken, so each test must use new names here.
    std::int64_t player(const std::string& name) { return store->addPlayer(name, "hash-" + name).value(); }
    // A ride claimed and verified (or refused).
    std::int64_t finished(std::int64_t p, int level, double distance, bool verified = true) {
        // The queue must be empty on entry, since claimJob hands out the oldest ride and the check
        // below expects this one. The distance goes into the replay text, such as
        // {"ride":150.000000}.
        const std::int64_t id = store->addRide(p, level, distance, R"({"ride":)" + std::to_string(distance) + "}");
        const std::optional<Job> j = store->claimJob(120);
        EXPECT_TRUE(j && j->ride == id);
        store->finishJob(id, verified, verified ? "" : "no win");
        return id;
    }
};

TEST_P(StorageTest, PlayersAndRidesGoFromQueuedToVerifiedOrRefused) {
    const std::int64_t ann = player("Ann");
    EXPECT_FALSE(store->addPlayer("ANN", "other")) << "names are unique, letter case aside";
    EXPECT_EQ(store->player(ann)->name, "Ann");
    EXPECT_EQ(store->player(ann)->tokenHash, "hash-Ann");
    EXPECT_FALSE(store->player(ann + 100));

    const std::int64_t a = store->addRide(ann, 2, 120.5, R"({"frames":[]})");
    const std::int64_t b = store->addRide(ann, 2, 99, R"({"frames":[1]})");
    EXPECT_EQ(store->ride(a)->status, RideStatus::Queued);
    EXPECT_FALSE(store->verifiedReplay(a));

    // Oldest first, each once; a claim left that long is handed out again.
    std::optional<Job> j = store->claimJob(120);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->ride, a);
    EXPECT_EQ(j->level, 2);
    EXPECT_DOUBLE_EQ(j->distance, 120.5);
    EXPECT_EQ(j->replay, R"({"frames":[]})");
    EXPECT_EQ(store->ride(a)->status, RideStatus::Verifying);
    EXPECT_EQ(store->claimJob(120)->ride, b);
    EXPECT_FALSE(store->claimJob(120));
    // A negative age makes even a claim made a moment ago count as left too long, so the test need
    // not wait. Both rides are claimed by now, and the older claim comes back first.
    EXPECT_EQ(store->claimJob(-5)->ride, a);

    store->finishJob(a, true, "");
    store->finishJob(b, false, "the replay ends before it wins level 2");
    EXPECT_EQ(store->ride(a)->status, RideStatus::Verified);
    EXPECT_EQ(store->verifiedReplay(a), R"({"frames":[]})");
    const std::optional<Ride> refused = store->ride(b);
    EXPECT_EQ(refused->status, RideStatus::Refused);
    EXPECT_EQ(refused->reason, "the replay ends before it wins level 2");
    EXPECT_FALSE(store->verifiedReplay(b));
    ASSERT_EQ(store->top(2, 10).size(), 1u);
    EXPECT_EQ(store->top(2, 10)[0].ride, a);
    EXPECT_FALSE(store->claimJob(-5)) << "finished rides are not handed out again";
}

TEST_P(StorageTest, BoardsListEachPlayersBestRideBestFirst) {
    const std::int64_t ann = player("ann"), bo = player("bo"), cy = player("cy"), di = player("di");
    const std::int64_t annFirst = finished(ann, 0, 150);
    finished(ann, 0, 140);                             // worse: her best stays
    const std::int64_t boRide = finished(bo, 0, 150);  // a tie goes to the earlier ride
    finished(cy, 0, 120);
    const std::int64_t cyBetter = finished(cy, 0, 200);
    finished(di, 0, 500, false);  // refused: not listed
    finished(di, 1, 300);         // another level

    const std::vector<BoardEntry> top = store->top(0, 10);
    // Cy, ann and bo. Di is missing because the 500 was refused and the 300 belongs to level 1.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].player, cy);
    EXPECT_EQ(top[0].ride, cyBetter);
    EXPECT_EQ(top[0].name, "cy");
    EXPECT_DOUBLE_EQ(top[0].distance, 200);
    EXPECT_EQ(top[1].ride, annFirst);
    EXPECT_EQ(top[2].ride, boRide);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(top[static_cast<size_t>(i)].rank, i + 1);
    EXPECT_EQ(store->top(0, 1).size(), 1u);
    EXPECT_TRUE(store->top(5, 10).empty());

    // The last argument is how many entries to take on each side. Bo is third of three, so one
    // above, bo's own and none below make two.
    const Standing bos = store->standing(bo, 0, 1);
    EXPECT_EQ(bos.rank, 3);
    EXPECT_EQ(bos.of, 3);
    ASSERT_EQ(bos.neighbours.size(), 2u);
    EXPECT_EQ(bos.neighbours[0].player, ann);
    EXPECT_EQ(bos.neighbours[0].rank, 2);
    EXPECT_EQ(bos.neighbours[1].player, bo);
    const Standing cys = store->standing(cy, 0, 5);
    EXPECT_EQ(cys.rank, 1);
    // Five on each side is more than the board has, so the list is cut to its three entries.
    EXPECT_EQ(cys.neighbours.size(), 3u);

    // Without a ride there: not ranked, and the last entries are the ones to beat.
    const Standing dis = store->standing(di, 0, 2);
    EXPECT_EQ(dis.rank, 0);
    EXPECT_EQ(dis.of, 3);
    ASSERT_EQ(dis.neighbours.size(), 2u);
    EXPECT_EQ(dis.neighbours[0].rank, 2);
    EXPECT_EQ(dis.neighbours[1].player, bo);

    EXPECT_EQ(store->rideStanding(boRide)->rank, 3);
    EXPECT_EQ(store->rideStanding(cyBetter)->of, 3);
    EXPECT_FALSE(store->rideStanding(cyBetter + 100));
}

TEST_P(StorageTest, ConcurrentClaimsHandEachRideOutOnce) {
    const std::int64_t ann = player("ann");
    std::set<std::int64_t> queued;
    for (int i = 0; i < 60; ++i) queued.insert(store->addRide(ann, 0, 100 + i, "{}"));
    std::mutex lock;
    std::vector<std::int64_t> claimed;
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t)
        workers.emplace_back([&] {
            // Every ride is queued before the threads start, so an empty claim means the work is
            // done and the worker may end.
            while (std::optional<Job> j = store->claimJob(120)) {
                store->finishJob(j->ride, true, "");
                // The lock guards only the vector; claims and finishes run unguarded, as their
                // overlap is what is tested.
                std::lock_guard<std::mutex> hold(lock);
                claimed.push_back(j->ride);
            }
        });
    for (std::thread& w : workers) w.join();
    std::sort(claimed.begin(), claimed.end());
    // The set shows that no ride was missed but hides repeats, which is why the sizes are compared
    // as well.
    EXPECT_EQ(std::set<std::int64_t>(claimed.begin(), claimed.end()), queued);
    EXPECT_EQ(claimed.size(), queued.size()) << "a ride was handed out twice";
    EXPECT_DOUBLE_EQ(store->top(0, 1).at(0).distance, 159);
}

TEST(SqliteStorage, RidesBeingVerifiedWhenTheServerStoppedAreQueuedAgain) {
    servertest::TempDir dir;
    std::int64_t ride = 0;
    {
        // The inner scope closes this store with the ride still claimed, as a stopping server
        // would leave it.
        SqliteStorage store(dir.path);
        ride = store.addRide(store.addPlayer("ann", "h").value(), 0, 100, "{}");
        ASSERT_EQ(store.claimJob(120)->ride, ride);
    }
    SqliteStorage store(dir.path);
    EXPECT_EQ(store.ride(ride)->status, RideStatus::Queued);
    // The claim is far younger than 120, so the ride is free because opening the store queued it
    // again, not because its claim ran out.
    EXPECT_EQ(store.claimJob(120)->ride, ride);
}

// The parameter becomes the end of each test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BackEnds, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

}  // namespace
