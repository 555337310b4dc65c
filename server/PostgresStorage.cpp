/*
 * Keeps players, rides and each player's best per level in PostgreSQL. Every storage call goes
 * through run(), which borrows a pooled connection as a Lease, hands it to the call's body and
 * turns failures into StorageError. A ride is added as queued, claimed by a verifier and then
 * finished as verified or refused; a verified one may also replace its player's row in bests, the
 * table the boards are read from. The idle list and the count of open connections are shared
 * between threads and change under one mutex once the constructor is done.
 */
#include "server/PostgresStorage.h"

#include <pqxx/pqxx>

#include <regex>
#include <utility>

namespace server {

namespace {

// Runs at each start, so every statement tolerates what already exists. The unique index on
// lower(name) makes names that differ only in case collide. The primary key of bests allows one
// row per player and level, and bests_board has the order the board statement sorts by.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
    id BIGSERIAL PRIMARY KEY,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL,
    created TIMESTAMPTZ NOT NULL DEFAULT now());
CREATE UNIQUE INDEX IF NOT EXISTS players_name ON players(lower(name));
CREATE TABLE IF NOT EXISTS rides(
    id BIGSERIAL PRIMARY KEY,
    player BIGINT NOT NULL REFERENCES players(id),
    level INTEGER NOT NULL,
    distance DOUBLE PRECISION NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    replay TEXT NOT NULL,
    submitted TIMESTAMPTZ NOT NULL DEFAULT now(),
    claimed TIMESTAMPTZ);
CREATE INDEX IF NOT EXISTS rides_waiting ON rides(id) WHERE status IN ('queued', 'verifying');
CREATE TABLE IF NOT EXISTS bests(
    level INTEGER NOT NULL,
    player BIGINT NOT NULL,
    distance DOUBLE PRECISION NOT NULL,
    ride BIGINT NOT NULL,
    PRIMARY KEY(level, player));
CREATE INDEX IF NOT EXISTS bests_board ON bests(level, distance DESC, ride);
)sql";

// Every statement, prepared on each connection; values only ever travel as parameters. Reads of
// one statement run outside a transaction: one round trip each.
const std::pair<const char*, const char*> kStatements[] = {
    {"add_player", "INSERT INTO players(name, token_hash) VALUES($1, $2) ON CONFLICT DO NOTHING RETURNING id"},
    {"player", "SELECT name, token_hash FROM players WHERE id = $1"},
    {"add_ride",
     "INSERT INTO rides(player, level, distance, status, replay) VALUES($1, $2, $3, 'queued', $4) RETURNING id"},
    {"ride", "SELECT player, level, distance, status, reason FROM rides WHERE id = $1"},
    {"verified_replay", "SELECT replay FROM rides WHERE id = $1 AND status = 'verified'"},
    {"claim", R"sql(
        UPDATE rides SET status = 'verifying', claimed = now()
        WHERE id = (SELECT id FROM rides WHERE status IN ('queued', 'verifying')
                    AND (status = 'queued' OR claimed < now() - make_interval(secs => $1))
                    ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED)
        RETURNING id, level, distance, replay)sql"},
    {"verified", "UPDATE rides SET status = 'verified', reason = '' WHERE id = $1"},
    {"list", R"sql(
        INSERT INTO bests(level, player, distance, ride)
        SELECT level, player, distance, id FROM rides WHERE id = $1
        ON CONFLICT (level, player) DO UPDATE SET distance = EXCLUDED.distance, ride = EXCLUDED.ride
        WHERE EXCLUDED.distance > bests.distance)sql"},
    {"refused", "UPDATE rides SET status = 'refused', reason = $2, replay = '' WHERE id = $1"},
    {"board", R"sql(
        SELECT b.player, p.name, b.distance, b.ride FROM bests b JOIN players p ON p.id = b.player
        WHERE b.level = $1 ORDER BY b.distance DESC, b.ride LIMIT $2 OFFSET $3)sql"},
    {"best", "SELECT distance, ride FROM bests WHERE level = $1 AND player = $2"},
    {"place", R"sql(
        SELECT count(*) FROM bests WHERE level = $1 AND player <> $4
        AND (distance > $2 OR (distance = $2 AND ride < $3)))sql"},
    {"count", "SELECT count(*) FROM bests WHERE level = $1"},
    {"verified_ride", "SELECT player, level, distance FROM rides WHERE id = $1 AND status = 'verified'"},
};

// Any text but the three tested, "queued" included, reads as Queued.
RideStatus statusFrom(const std::string& s) {
    if (s == "verifying") return RideStatus::Verifying;
    if (s == "verified") return RideStatus::Verified;
    if (s == "refused") return RideStatus::Refused;
    return RideStatus::Queued;
}

// Turns ://name:word@ into ://name:***@ and leaves a URL with a user name alone as it is.
std::string withoutPassword(const std::string& url) {
    return std::regex_replace(url, std::regex(R"(://([^:@/]*):[^@/]*@)"), "://$1:***@");
}

// Expects the columns and order of the board statement. Ranks follow row position, so a firstRank
// of 4 numbers the rows 4, 5, 6, and equal distances still get different ranks.
std::vector<BoardEntry> entries(const pqxx::result& r, int firstRank) {
    std::vector<BoardEntry> out;
    for (const auto& row : r)
        out.push_back({firstRank + static_cast<int>(out.size()), row[0].as<std::int64_t>(), row[1].as<std::string>(),
                       row[2].as<double>(), row[3].as<std::int64_t>()});
    return out;
}

// Counts the bests of other players that come first, then adds one. It must agree with the board's
// order: the longer distance leads, and on a tie the lower ride id. With others at 120 and 100, a
// later ride of 100 is third.
int place(pqxx::transaction_base& w, int level, double distance, std::int64_t ride, std::int64_t player) {
    return w.exec_prepared1("place", level, distance, ride, player)[0].as<int>() + 1;
}

}  // namespace

// A connection taken from the pool for one call; a broken one is dropped rather than returned.
class PostgresStorage::Lease {
public:
    // Waits without a time limit until a connection is idle or there is room to open one.
    explicit Lease(PostgresStorage& s) : s_(s) {
        std::unique_lock<std::mutex> hold(s.lock_);
        s.returned_.wait(hold, [&] { return !s.idle_.empty() || s.open_ < s.max_; });
        if (!s.idle_.empty()) {
            conn_ = std::move(s.idle_.back());
            s.idle_.pop_back();
            return;
        }
        // The slot is counted before the lock is let go, so threads connecting at the same time
        // cannot exceed max_, and a slow connect holds nobody else up.
        ++s.open_;
        hold.unlock();
        try {
            conn_ = s.connect();
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the slot must be given
            // back here or it would be lost to the pool.
            release(false);
            throw;
        }
    }
    ~Lease() { release(conn_ && conn_->is_open()); }
    pqxx::connection& operator*() { return *conn_; }
    void drop() { conn_.reset(); }

private:
    PostgresStorage& s_;
    std::unique_ptr<pqxx::connection> conn_;
    bool released_ = false;

    // open_ counts idle and lent connections together, so it falls only when one is not kept.
    // Either outcome lets one waiter go on: with this connection, or with room for a new one.
    void release(bool keep) {
        if (released_) return;
        released_ = true;
        std::lock_guard<std::mutex> hold(s_.lock_);
        if (keep)
            s_.idle_.push_back(std::move(conn_));
        else
            --s_.open_;
        s_.returned_.notify_one();
    }
};

// At least one connection is allowed, so a lost one can always be replaced.
PostgresStorage::PostgresStorage(const std::string& url, int connections)
    : url_(url), label_(withoutPassword(url)), max_(std::max(1, connections)) {
    auto first = connect();
    try {
        pqxx::work w(*first);
        // Many processes may start at once on an empty database: one makes the tables.
        w.exec("SELECT pg_advisory_xact_lock(7372616)");
        // The advisory lock lasts until the transaction ends, so a process that waited for it
        // finds the tables already committed.
        w.exec(kSchema);
        w.commit();
    } catch (const std::exception& e) {
        throw StorageError("database " + label_ + ": cannot set up the tables (" + e.what() + ")");
    }
    idle_.push_back(std::move(first));
    open_ = 1;
}

PostgresStorage::~PostgresStorage() = default;

// Prepared statements belong to one database session, so each new connection needs them all.
std::unique_ptr<pqxx::connection> PostgresStorage::connect() {
    try {
        auto c = std::make_unique<pqxx::connection>(url_);
        for (const auto& [name, sql] : kStatements) c->prepare(name, sql);
        return c;
    } catch (const std::exception& e) {
        throw StorageError("database " + label_ + ": cannot connect (" + e.what() + ")");
    }
}

// The lease is held for the whole body, so a body must not call another storage method: with a
// pool of one it would wait for itself. The lease is taken outside the try, which lets errors from
// connect() through unchanged.
template <typename F>
auto PostgresStorage::run(F&& body) -> decltype(body(std::declval<pqxx::connection&>())) {
    Lease lease(*this);
    try {
        return body(*lease);
    } catch (const pqxx::broken_connection& e) {
        // Unwinding has already destroyed the body's transaction, so the connection can be closed
        // here.
        lease.drop();
        throw StorageError("database " + label_ + ": connection lost (" + e.what() + ")");
    } catch (const StorageError&) {
        throw;
    } catch (const std::exception& e) {
        throw StorageError("database " + label_ + ": " + e.what());
    }
}

// A name already taken, in whatever case, inserts no row and gives nullopt rather than an error.
std::optional<std::int64_t> PostgresStorage::addPlayer(const std::string& name, const std::string& tokenHash) {
    return run([&](pqxx::connection& c) -> std::optional<std::int64_t> {
        pqxx::work w(c);
        const pqxx::result r = w.exec_prepared("add_player", name, tokenHash);
        w.commit();
        if (r.empty()) return std::nullopt;
        return r[0][0].as<std::int64_t>();
    });
}

std::optional<Player> PostgresStorage::player(std::int64_t id) {
    return run([&](pqxx::connection& c) -> std::optional<Player> {
        pqxx::nontransaction w(c);
        const pqxx::result r = w.exec_prepared("player", id);
        if (r.empty()) return std::nullopt;
        return Player{id, r[0][0].as<std::string>(), r[0][1].as<std::string>()};
    });
}

// Commits before returning, so the id names a stored ride that a verifier can already claim.
std::int64_t PostgresStorage::addRide(std::int64_t player, int level, double distance, const std::string& replay) {
    return run([&](pqxx::connection& c) {
        pqxx::work w(c);
        const auto id = w.exec_prepared1("add_ride", player, level, distance, replay)[0].as<std::int64_t>();
        w.commit();
        return id;
    });
}

std::optional<Ride> PostgresStorage::ride(std::int64_t id) {
    return run([&](pqxx::connection& c) -> std::optional<Ride> {
        pqxx::nontransaction w(c);
        const pqxx::result r = w.exec_prepared("ride", id);
        if (r.empty()) return std::nullopt;
        return Ride{id,
                    r[0][0].as<std::int64_t>(),
                    r[0][1].as<int>(),
                    r[0][2].as<double>(),
                    statusFrom(r[0][3].as<std::string>()),
                    r[0][4].as<std::string>()};
    });
}

std::optional<std::string> PostgresStorage::verifiedReplay(std::int64_t ride) {
    return run([&](pqxx::connection& c) -> std::optional<std::string> {
        pqxx::nontransaction w(c);
        const pqxx::result r = w.exec_prepared("verified_replay", ride);
        if (r.empty()) return std::nullopt;
        return r[0][0].as<std::string>();
    });
}

// Takes the lowest id that is queued, or whose claim is older than staleSeconds: with 60, a ride
// claimed 61 seconds ago is handed out again, one claimed 59 seconds ago is not. The commit comes
// before the ride is checked, so no row lock is held meanwhile; the status and claim time keep
// others off it.
std::optional<Job> PostgresStorage::claimJob(int staleSeconds) {
    return run([&](pqxx::connection& c) -> std::optional<Job> {
        pqxx::work w(c);
        const pqxx::result r = w.exec_prepared("claim", staleSeconds);
        w.commit();
        if (r.empty()) return std::nullopt;
        return Job{r[0][0].as<std::int64_t>(), r[0][1].as<int>(), r[0][2].as<double>(), r[0][3].as<std::string>()};
    });
}

// The status and the best change in one transaction, so neither is seen without the other. The
// distance listed is the one stored with the ride, and only a longer one replaces a best: after
// 100, another 100 keeps the older entry. Refusing a ride also empties its replay.
void PostgresStorage::finishJob(std::int64_t ride, bool verified, const std::string& reason) {
    run([&](pqxx::connection& c) {
        pqxx::work w(c);
        if (verified) {
            w.exec_prepared("verified", ride);
            w.exec_prepared("list", ride);
        } else {
            w.exec_prepared("refused", ride, reason);
        }
        w.commit();
    });
}

std::vector<BoardEntry> PostgresStorage::top(int level, int n) {
    return run([&](pqxx::connection& c) {
        pqxx::nontransaction w(c);
        return entries(w.exec_prepared("board", level, n, 0), 1);
    });
}

Standing PostgresStorage::standing(std::int64_t player, int level, int around) {
    return run([&](pqxx::connection& c) {
        pqxx::work w(c);
        Standing st;
        st.of = w.exec_prepared1("count", level)[0].as<int>();
        const pqxx::result mine = w.exec_prepared("best", level, player);
        if (!mine.empty()) st.rank = place(w, level, mine[0][0].as<double>(), mine[0][1].as<std::int64_t>(), player);
        // With around = 2, rank 5 skips 2 rows and reads 5, giving ranks 3 to 7; rank 1 skips none
        // and reads 3. A player without a best gets the end of the board: of 10 players, ranks 9
        // and 10.
        const int from = st.rank > 0 ? std::max(0, st.rank - 1 - around) : std::max(0, st.of - around);
        const int count = st.rank > 0 ? st.rank - from + around : around;
        st.neighbours = entries(w.exec_prepared("board", level, count, from), from + 1);
        return st;
    });
}

// Places this ride, which need not be its player's best, against the bests of the others. Leaving
// out the player's own best keeps a weaker ride from being ranked behind it.
std::optional<Standing> PostgresStorage::rideStanding(std::int64_t ride) {
    return run([&](pqxx::connection& c) -> std::optional<Standing> {
        pqxx::work w(c);
        const pqxx::result r = w.exec_prepared("verified_ride", ride);
        if (r.empty()) return std::nullopt;
        const int level = r[0][1].as<int>();
        Standing st;
        st.rank = place(w, level, r[0][2].as<double>(), ride, r[0][0].as<std::int64_t>());
        st.of = w.exec_prepared1("count", level)[0].as<int>();
        return st;
    });
}

}  // namespace server
