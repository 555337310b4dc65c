/*
 * Keeps players, rides and the best ride per player and level behind one SQLite connection. Public
 * methods take lock_, then run their SQL through Statement, which binds, steps, reads columns and
 * turns SQLite errors into StorageError. A ride enters through addRide as queued, becomes
 * verifying in claimJob and ends as verified or refused in finishJob, which also updates bests.
 * The boards read bests, so a ride shows there only after finishJob accepted it. placeOf and
 * countOn take no lock because their callers hold it.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <chrono>
#include <unordered_map>

namespace server {

namespace {

// Run at each opening, hence IF NOT EXISTS throughout. players_name makes names unique without
// regard to ASCII case. rides_waiting indexes only unfinished rides, so claiming a job stays quick
// however many finished ones pile up. bests_board has the order of the board queries: distance
// falling, then ride id.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL,
    created INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS players_name ON players(name COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS rides(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    player INTEGER NOT NULL REFERENCES players(id),
    level INTEGER NOT NULL,
    distance REAL NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    replay TEXT NOT NULL,
    submitted INTEGER NOT NULL,
    claimed INTEGER);
CREATE INDEX IF NOT EXISTS rides_waiting ON rides(id) WHERE status IN ('queued', 'verifying');
CREATE TABLE IF NOT EXISTS bests(
    level INTEGER NOT NULL,
    player INTEGER NOT NULL,
    distance REAL NOT NULL,
    ride INTEGER NOT NULL,
    PRIMARY KEY(level, player));
CREATE INDEX IF NOT EXISTS bests_board ON bests(level, distance DESC, ride);
)sql";

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Text that is none of the three names, 'queued' included, reads as Queued.
RideStatus statusFrom(const std::string& s) {
    if (s == "verifying") return RideStatus::Verifying;
    if (s == "verified") return RideStatus::Verified;
    if (s == "refused") return RideStatus::Refused;
    return RideStatus::Queued;
}

}  // namespace

// A prepared statement with its values bound by position; reset for the next use when it goes.
class SqliteStorage::Statement {
public:
    // When preparing fails the constructor throws and the destructor doesn't run; nothing leaks,
    // since SQLite leaves stmt_ null on an error.
    Statement(SqliteStorage& s, const char* sql) : db_(s.db_), label_(s.file_.string()) {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail("prepare");
    }
    // Also ends a read that was left before its last row, as the single-row lookups do.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in ?1, while the column readers below count from 0. Each bind
    // returns the statement, so calls can be chained into step().
    Statement& bind(int i, std::int64_t v) { return check(sqlite3_bind_int64(stmt_, i, v)); }
    Statement& bind(int i, int v) { return check(sqlite3_bind_int(stmt_, i, v)); }
    Statement& bind(int i, double v) { return check(sqlite3_bind_double(stmt_, i, v)); }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT has SQLite copy the text at once, so a temporary string may be passed.
        return check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail("step");
        return false;
    }
    std::int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }
    double real(int c) const { return sqlite3_column_double(stmt_, c); }
    std::string text(int c) const {
        // Fetch the text before its length: sqlite3_column_bytes then gives the size of that same
        // UTF-8 form. A NULL column comes back as an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
    }

private:
    sqlite3* db_;
    std::string label_;
    sqlite3_stmt* stmt_ = nullptr;

    Statement& check(int rc) {
        if (rc != SQLITE_OK) fail("bind");
        return *this;
    }
    [[noreturn]] void fail(const char* what) const {
        throw StorageError("database " + label_ + ": " + what + ": " + sqlite3_errmsg(db_));
    }
};

SqliteStorage::SqliteStorage(const std::filesystem::path& folder) : file_(folder / "leaderboard.db") {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw StorageError("data folder " + folder.string() + ": cannot be made (" + ec.message() + ")");
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use db_ at
    // once; lock_ sees to that.
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and has to be closed.
        // Copy the message first; closing a null handle does nothing.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StorageError("database " + file_.string() + ": cannot be opened (" + why + ")");
    }
    // Wait up to 5 seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // With WAL this syncs at checkpoints rather than at each commit: a power cut may lose the
    // latest commits but doesn't corrupt the database.
    exec("PRAGMA synchronous=NORMAL");
    // SQLite leaves foreign keys unenforced unless a connection asks; with this, a ride for an
    // unknown player is an error.
    exec("PRAGMA foreign_keys=ON");
    exec(kSchema);
    // One process owns the folder: a ride being verified when the last one stopped is waiting.
    exec("UPDATE rides SET status = 'queued' WHERE status = 'verifying'");
}

SqliteStorage::~SqliteStorage() { sqlite3_close(db_); }

void SqliteStorage::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied before being freed.
        const std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StorageError("database " + file_.string() + ": " + why);
    }
}

std::optional<std::int64_t> SqliteStorage::addPlayer(const std::string& name, const std::string& tokenHash) {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(*this, "INSERT INTO players(name, token_hash, created) VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, name).bind(2, tokenHash).bind(3, now()).step();
    // A taken name inserts nothing and raises no error, so the change count tells: after "Ann",
    // adding "ann" changes 0 rows. The count and the last row id belong to the connection, so both
    // must be read before lock_ is released.
    if (sqlite3_changes(db_) == 0) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

std::optional<Player> SqliteStorage::player(std::int64_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(*this, "SELECT name, token_hash FROM players WHERE id = ?1");
    if (!s.bind(1, id).step()) return std::nullopt;
    return Player{id, s.text(0), s.text(1)};
}

std::int64_t SqliteStorage::addRide(std::int64_t player, int level, double distance, const std::string& replay) {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(
        *this,
        "INSERT INTO rides(player, level, distance, status, replay, submitted) VALUES(?1, ?2, ?3, 'queued', ?4, ?5)");
    s.bind(1, player).bind(2, level).bind(3, distance).bind(4, replay).bind(5, now()).step();
    return sqlite3_last_insert_rowid(db_);
}

std::optional<Ride> SqliteStorage::ride(std::int64_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(*this, "SELECT player, level, distance, status, reason FROM rides WHERE id = ?1");
    if (!s.bind(1, id).step()) return std::nullopt;
    return Ride{id, s.integer(0), static_cast<int>(s.integer(1)), s.real(2), statusFrom(s.text(3)), s.text(4)};
}

std::optional<std::string> SqliteStorage::verifiedReplay(std::int64_t ride) {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(*this, "SELECT replay FROM rides WHERE id = ?1 AND status = 'verified'");
    if (!s.bind(1, ride).step()) return std::nullopt;
    return s.text(0);
}

// Marks and reads the ride in one statement, so no other claim can take it in between. With t =
// 1000 and staleSeconds = 60, a ride claimed at 939 is handed out again and one claimed at 940 is
// not. Order is by id, so an old stale ride goes before newer queued ones.
std::optional<Job> SqliteStorage::claimJob(int staleSeconds) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::int64_t t = now();
    Statement s(*this, R"sql(
        UPDATE rides SET status = 'verifying', claimed = ?1
        WHERE id = (SELECT id FROM rides WHERE status IN ('queued', 'verifying')
                    AND (status = 'queued' OR claimed < ?2) ORDER BY id LIMIT 1)
        RETURNING id, level, distance, replay)sql");
    if (!s.bind(1, t).bind(2, t - staleSeconds).step()) return std::nullopt;
    Job j{s.integer(0), static_cast<int>(s.integer(1)), s.real(2), s.text(3)};
    // The columns were copied into j while the row was current. Stepping on to the end lets a
    // failure in completing the update throw here, before the job is handed out.
    while (s.step()) {}
    return j;
}

void SqliteStorage::finishJob(std::int64_t ride, bool verified, const std::string& reason) {
    std::lock_guard<std::mutex> hold(lock_);
    // Takes the write lock at the start, so the ride's status and the best it sets are committed
    // together or not at all.
    exec("BEGIN IMMEDIATE");
    try {
        if (verified) {
            Statement(*this, "UPDATE rides SET status = 'verified', reason = '' WHERE id = ?1").bind(1, ride).step();
            // The first verified ride of a player on a level inserts a row; later ones replace it
            // only when strictly longer. With a best of 120, a ride of 120 changes nothing and
            // keeps the earlier ride's place in ties, while 125 takes over both distance and ride.
            Statement(*this, R"sql(
                INSERT INTO bests(level, player, distance, ride)
                SELECT level, player, distance, id FROM rides WHERE id = ?1
                ON CONFLICT(level, player) DO UPDATE SET distance = excluded.distance, ride = excluded.ride
                WHERE excluded.distance > bests.distance)sql")
                .bind(1, ride)
                .step();
        } else {
            // A refused ride keeps its reason, not its replay.
            Statement(*this, "UPDATE rides SET status = 'refused', reason = ?2, replay = '' WHERE id = ?1")
                .bind(1, ride)
                .bind(2, reason)
                .step();
        }
        exec("COMMIT");
    } catch (...) {
        // Calls SQLite directly because exec() would throw if the rollback failed, hiding the
        // error that led here.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<BoardEntry> SqliteStorage::top(int level, int n) {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(*this, R"sql(
        SELECT b.player, p.name, b.distance, b.ride FROM bests b JOIN players p ON p.id = b.player
        WHERE b.level = ?1 ORDER BY b.distance DESC, b.ride LIMIT ?2)sql");
    s.bind(1, level).bind(2, n);
    std::vector<BoardEntry> out;
    // Ranks come from the row order: out is still empty for the first row, which gives 1. Equal
    // distances get different ranks, the lower ride id first.
    while (s.step())
        out.push_back({static_cast<int>(out.size()) + 1, s.integer(0), s.text(1), s.real(2), s.integer(3)});
    return out;
}

// Call with lock_ held; std::mutex can't be locked twice by one thread. Counts the other players
// ahead, plus 1: if others hold 130, 120 (ride 7) and 110, a 120 from ride 9 is third. The
// player's own best is left out, so it never pushes down another ride of theirs.
int SqliteStorage::placeOf(int level, double distance, std::int64_t ride, std::int64_t player) {
    Statement s(*this, R"sql(
        SELECT count(*) FROM bests WHERE level = ?1 AND player <> ?4
        AND (distance > ?2 OR (distance = ?2 AND ride < ?3)))sql");
    s.bind(1, level).bind(2, distance).bind(3, ride).bind(4, player).step();
    return static_cast<int>(s.integer(0)) + 1;
}

int SqliteStorage::countOn(int level) {
    Statement s(*this, "SELECT count(*) FROM bests WHERE level = ?1");
    s.bind(1, level).step();
    return static_cast<int>(s.integer(0));
}

// The page of neighbours is cut by offset from the same ordering placeOf counts by, so offset and
// rank agree. Everything runs under one hold of lock_, so no ride finished by this process can
// shift the places between the queries.
Standing SqliteStorage::standing(std::int64_t player, int level, int around) {
    std::lock_guard<std::mutex> hold(lock_);
    Standing st;
    st.of = countOn(level);
    Statement mine(*this, "SELECT distance, ride FROM bests WHERE level = ?1 AND player = ?2");
    if (mine.bind(1, level).bind(2, player).step()) st.rank = placeOf(level, mine.real(0), mine.integer(1), player);
    // Offsets count from 0. Rank 5 with around 2 starts at 2 and takes 5 rows, ranks 3 to 7; rank
    // 1 starts at 0 and takes 3, ranks 1 to 3. An unlisted player on a level of 10 starts at 8 and
    // takes 2, ranks 9 and 10. Near the end of the board the query simply returns fewer rows.
    const int from = st.rank > 0 ? std::max(0, st.rank - 1 - around) : std::max(0, st.of - around);
    const int count = st.rank > 0 ? st.rank - from + around : around;
    Statement s(*this, R"sql(
        SELECT b.player, p.name, b.distance, b.ride FROM bests b JOIN players p ON p.id = b.player
        WHERE b.level = ?1 ORDER BY b.distance DESC, b.ride LIMIT ?2 OFFSET ?3)sql");
    s.bind(1, level).bind(2, count).bind(3, from);
    while (s.step())
        st.neighbours.push_back(
            {from + static_cast<int>(st.neighbours.size()) + 1, s.integer(0), s.text(1), s.real(2), s.integer(3)});
    return st;
}

// Works for a verified ride that isn't its player's best, too: it is placed by its own distance
// against the other players' bests. Neighbours stay empty.
std::optional<Standing> SqliteStorage::rideStanding(std::int64_t ride) {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(*this, "SELECT player, level, distance FROM rides WHERE id = ?1 AND status = 'verified'");
    if (!s.bind(1, ride).step()) return std::nullopt;
    const int level = static_cast<int>(s.integer(1));
    Standing st;
    st.rank = placeOf(level, s.real(2), ride, s.integer(0));
    st.of = countOn(level);
    return st;
}

}  // namespace server
