#include "engine/store/Store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace {

// Marks the file as ours, so another program's SQLite file is never mistaken for a store.
constexpr int kApplicationId = 0x57484c53;  // "WHLS"
constexpr int kFormatVersion = 1;
// How long opening waits for another process holding the file (a concurrent first launch).
constexpr int kOpenBusyMs = 5000;

// The type check is spelled out with OR: an IN list builds a temporary table on every row
// written, which made each commit several times slower.
constexpr const char* kSchema =
    "CREATE TABLE entries("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type = 'int' OR type = 'float' OR type = 'string'),"
    " value NOT NULL"
    ") WITHOUT ROWID";

// The file is readable but is not a store: it gets moved aside.
struct NotAStore {
    std::string reason;
};

std::string errorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// SQLite says the bytes themselves are wrong (as opposed to I/O, locking or permissions).
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

[[noreturn]] void fail(sqlite3* db, int rc, const std::filesystem::path& file, const char* what) {
    if (isDamage(rc)) throw NotAStore{errorText(db)};
    throw std::runtime_error("store: cannot " + std::string(what) + " " + file.string() + ": " + errorText(db));
}

using Stmt = std::unique_ptr<sqlite3_stmt, Store::FinalizeStmt>;

Stmt prepare(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    Stmt stmt(raw);
    // A plain error here means a table or column is missing: a different schema.
    if (rc == SQLITE_ERROR) throw NotAStore{"unexpected schema: " + errorText(db)};
    if (rc != SQLITE_OK) fail(db, rc, file, "read");
    return stmt;
}

void exec(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, file, "write");
}

// First column of the first row of a query, as text ("" when there is no row).
std::string queryText(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    Stmt stmt = prepare(db, sql, file);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) fail(db, rc, file, "read");
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    return text ? text : "";
}

int64_t queryInt(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    Stmt stmt = prepare(db, sql, file);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) fail(db, rc, file, "read");
    return sqlite3_column_int64(stmt.get(), 0);
}

const char* typeName(const StoreValue& v) {
    switch (v.index()) {
    case 0: return "int";
    case 1: return "float";
    default: return "string";
    }
}

// Bitwise for floats, so rewriting the same value never queues a commit.
bool sameValue(const StoreValue& a, const StoreValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// The row's value, or nothing (with the reason) when it cannot be read back as its type.
std::optional<StoreValue> readRow(sqlite3_stmt* stmt, std::string& why) {
    const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (!typeText) {
        why = "it has no type";
        return std::nullopt;
    }
    const std::string type = typeText;
    const int column = sqlite3_column_type(stmt, 2);
    if (type == "int" && column == SQLITE_INTEGER) {
        const int64_t v = sqlite3_column_int64(stmt, 2);
        if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
    } else if (type == "float" && (column == SQLITE_FLOAT || column == SQLITE_INTEGER)) {
        return static_cast<float>(sqlite3_column_double(stmt, 2));
    } else if (type == "string" && column == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
    }
    why = "of type " + type + " it holds a value of another type or out of range";
    return std::nullopt;
}

// Only what this game creates: the entries table and nothing else. Anything more (a view or a
// trigger in its place, other tables) is another program's file or a tampered one; a recursive
// view named "entries" would hang the first read.
void checkSchema(sqlite3* db, const std::filesystem::path& file) {
    if (queryText(db, "SELECT type FROM sqlite_schema WHERE name = 'entries'", file) != "table" ||
        queryInt(db, "SELECT count(*) FROM sqlite_schema WHERE name <> 'entries'", file) != 0)
        throw NotAStore{"unexpected schema: not just the table of entries"};
    if (queryText(db,
                  "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('entries') ORDER BY cid)",
                  file) != "key,type,value")
        throw NotAStore{"unexpected schema: the table of entries has other columns"};
}

// Refuses what SQLite would block on or silently replace: a FIFO would hang the first read, a
// dangling link would be followed to create a file somewhere else.
void checkPlainFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return;  // absent: created as a new store
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0) throw std::runtime_error(file.string() + " is a link to nothing");
    if (!S_ISREG(target.st_mode)) throw std::runtime_error(file.string() + " is not a regular file");
}

std::filesystem::path freeBadPath(const std::filesystem::path& file) {
    std::filesystem::path bad = file.string() + ".bad";
    for (int n = 2; std::filesystem::exists(bad); ++n) bad = file.string() + ".bad" + std::to_string(n);
    return bad;
}

bool statFile(const std::filesystem::path& file, unsigned long long& dev, unsigned long long& ino) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

}  // namespace

void Store::CloseDb::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
void Store::FinalizeStmt::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

Store::Store() = default;

Store::Store(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(&log) {
    entries_ = open();
    log_->info("store: opened " + file_.string() + " (" + std::to_string(entries_.size()) + " entries)");
}

Store Store::openOrInMemory(std::filesystem::path file, Log& log) {
    try {
        return Store(std::move(file), log);
    } catch (const std::exception& e) {
        std::string why = e.what();
        if (why.starts_with("store: ")) why.erase(0, 7);
        log.error("store: progress will not be saved (kept in memory only): " + why);
        Store memory;
        memory.log_ = &log;
        return memory;
    }
}

Store::~Store() { commit(); }

Store::Store(Store&& other) noexcept
    : file_(std::move(other.file_)),
      log_(other.log_),
      entries_(std::move(other.entries_)),
      queued_(std::move(other.queued_)),
      fileDev_(other.fileDev_),
      fileIno_(other.fileIno_),
      failing_(other.failing_),
      db_(std::move(other.db_)),
      begin_(std::move(other.begin_)),
      upsert_(std::move(other.upsert_)),
      commit_(std::move(other.commit_)) {
    // The husk must not commit anything or reopen the file when it dies.
    other.file_.clear();
    other.queued_.clear();
}

Store& Store::operator=(Store&& other) noexcept {
    if (this == &other) return *this;
    commit();
    closeDb();
    file_ = std::move(other.file_);
    log_ = other.log_;
    entries_ = std::move(other.entries_);
    queued_ = std::move(other.queued_);
    fileDev_ = other.fileDev_;
    fileIno_ = other.fileIno_;
    failing_ = other.failing_;
    db_ = std::move(other.db_);
    begin_ = std::move(other.begin_);
    upsert_ = std::move(other.upsert_);
    commit_ = std::move(other.commit_);
    other.file_.clear();
    other.queued_.clear();
    return *this;
}

void Store::closeDb() {
    begin_.reset();
    upsert_.reset();
    commit_.reset();
    db_.reset();
}

// Opens file_ into db_ and returns what it holds. A file that is not a store, cannot be read, or
// is empty while a last good copy exists is moved aside and replaced by that copy, or else by an
// empty store. The last good copy is replaced only by a store that opened and verified.
// A file rebuilt from memory during a run (`atStart` false) is new and still empty: it neither
// takes the copy's place nor has the copy restored into it.
std::map<std::string, StoreValue> Store::open(bool atStart) {
    prepareFolder();
    if (std::string lost = atStart ? lostProgress() : std::string(); !lost.empty()) return recover(lost);
    try {
        std::map<std::string, StoreValue> loaded = openVerified();
        if (atStart) saveLastGood();
        return loaded;
    } catch (const NotAStore& bad) {
        closeDb();
        return recover(bad.reason);
    } catch (...) {
        closeDb();
        throw;
    }
}

void Store::prepareFolder() {
    std::error_code ec;
    const std::filesystem::path folder = file_.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("store: cannot create folder " + folder.string() + " for " + file_.string() + ": " +
                                 ec.message());
    for (const char* suffix : {"", "-wal", "-shm"}) checkPlainFile(file_.string() + suffix);
}

// Why the file at file_ is to be taken as lost progress and the last good copy restored: it is
// empty (while the copy exists) or cannot be read at all. Empty otherwise; a missing file is a
// new store (a player may delete it to start again).
std::string Store::lostProgress() const {
    std::error_code ec;
    const bool haveCopy = std::filesystem::is_regular_file(lastGoodPath(), ec);
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) return "";
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
    char head[16];
    const ssize_t n = ::read(fd, head, sizeof head);
    const int readError = errno;
    ::close(fd);
    if (n < 0) return std::string("cannot be read: ") + std::strerror(readError);
    // An empty file beside a journal may still hold everything in the journal.
    struct stat wal {};
    const bool journal = ::stat((file_.string() + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
    if (n == 0 && !journal && haveCopy) return "empty (0 bytes)";
    return {};
}

// Moves the file found at file_ aside (with its journal) and puts the last good copy, if any, in
// its place; opens what is there then.
std::map<std::string, StoreValue> Store::recover(const std::string& damage) {
    std::error_code ec;
    std::string what = "store: " + file_.string() + " is not a valid store (" + damage + ")";
    struct stat st {};
    if (::lstat(file_.c_str(), &st) == 0) {
        const std::filesystem::path aside = freeBadPath(file_);
        std::filesystem::rename(file_, aside, ec);
        if (ec) throw std::runtime_error(what + " and cannot be moved to " + aside.string() + ": " + ec.message());
        // Its journal belongs to the bad file: replaying it into the new one would corrupt it.
        std::filesystem::rename(file_.string() + "-wal", aside.string() + "-wal", ec);
        what += "; moved it to " + aside.string();
    }
    std::filesystem::remove(file_.string() + "-shm", ec);
    const std::filesystem::path good = lastGoodPath();
    bool copyDamaged = false;
    if (std::filesystem::is_regular_file(good, ec) &&
        std::filesystem::copy_file(good, file_, std::filesystem::copy_options::overwrite_existing, ec) && !ec) {
        try {
            std::map<std::string, StoreValue> loaded = openVerified();
            log_->error(what + " and restored the last good copy (" + std::to_string(loaded.size()) + " entries)");
            return loaded;
        } catch (const NotAStore&) {
            // The copy is no better: drop it and start empty.
            closeDb();
            copyDamaged = true;
            for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file_.string() + suffix, ec);
        } catch (...) {
            closeDb();
            throw;
        }
    }
    try {
        std::map<std::string, StoreValue> loaded = openVerified();
        log_->error(what + (copyDamaged ? ", found the last good copy damaged too" : "") + " and started empty");
        return loaded;
    } catch (const NotAStore& bad) {
        closeDb();
        throw std::runtime_error("store: cannot create a store at " + file_.string() + ": " + bad.reason);
    } catch (...) {
        closeDb();
        throw;
    }
}

// Opens file_ into db_, checks that it is this game's store, whole, and reads every entry.
// Throws NotAStore when the file is not one.
std::map<std::string, StoreValue> Store::openVerified() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) fail(raw, rc, file_, "open");
    if (sqlite3_db_readonly(raw, "main") == 1)
        throw std::runtime_error("store: cannot write " + file_.string() + ": read-only");
    sqlite3_extended_result_codes(raw, 1);
    // Until the file is known to be ours, closing must not fold its -wal into it: a file moved
    // aside has to stay exactly as it was found.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    // Opening may wait for another first launch setting up the same file.
    sqlite3_busy_timeout(raw, kOpenBusyMs);
    verifyOurs(raw);
    std::map<std::string, StoreValue> loaded = loadEntries(raw);
    begin_ = prepare(raw, "BEGIN IMMEDIATE", file_);
    upsert_ = prepare(raw,
                      "INSERT INTO entries(key, type, value) VALUES(?1, ?2, ?3) "
                      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                      file_);
    commit_ = prepare(raw, "COMMIT", file_);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
    // Long enough to ride out another process's checkpoint, short enough for a frame.
    sqlite3_busy_timeout(raw, 100);
    if (!statFile(file_, fileDev_, fileIno_))
        throw std::runtime_error("store: cannot find " + file_.string() + " after opening it");
    return loaded;
}

// The marks, the format, the schema and every page; sets a new (empty) file up first.
void Store::verifyOurs(sqlite3* raw) {
    int64_t appId = queryInt(raw, "PRAGMA application_id", file_);
    int64_t version = queryInt(raw, "PRAGMA user_version", file_);
    if (appId != kApplicationId) {
        if (appId != 0 || version != 0 || queryInt(raw, "SELECT count(*) FROM sqlite_schema", file_) != 0)
            throw NotAStore{"a SQLite database of another program"};
        createSchema(raw);
        appId = queryInt(raw, "PRAGMA application_id", file_);
        version = queryInt(raw, "PRAGMA user_version", file_);
        if (appId != kApplicationId) throw NotAStore{"a SQLite database of another program"};
    }
    if (version != kFormatVersion)
        throw NotAStore{"store format " + std::to_string(version) + ", expected " + std::to_string(kFormatVersion)};
    checkSchema(raw, file_);

    // Only now that the file is known to be ours may the header be changed.
    // WAL + synchronous=NORMAL: a commit is one append to the -wal file with no fsync. That
    // survives the process being killed at any moment; a power cut can lose only the last
    // commits, never consistency. FULL adds an fsync per commit: measured on the dev machine, a
    // 5-key frame commit went from ~35 us to ~190 us, and on phone flash or a busy laptop disk an
    // fsync can stall the frame for milliseconds.
    queryText(raw, "PRAGMA journal_mode=WAL", file_);
    exec(raw, "PRAGMA synchronous=NORMAL", file_);

    // Small file, read once: worth checking every page.
    const std::string integrity = queryText(raw, "PRAGMA integrity_check", file_);
    if (integrity != "ok") throw NotAStore{"damaged: " + integrity};
}

std::map<std::string, StoreValue> Store::loadEntries(sqlite3* raw) {
    std::map<std::string, StoreValue> loaded;
    Stmt rows = prepare(raw, "SELECT key, type, value FROM entries", file_);
    for (int step; (step = sqlite3_step(rows.get())) != SQLITE_DONE;) {
        if (step != SQLITE_ROW) fail(raw, step, file_, "read");
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        if (!k) {
            log_->error("store: " + file_.string() + ": skipped an entry without a key");
            continue;
        }
        std::string key(k, static_cast<size_t>(sqlite3_column_bytes(rows.get(), 0)));
        std::string why;
        std::optional<StoreValue> v = readRow(rows.get(), why);
        // One bad entry costs only itself: it is left in the file untouched and reads as absent
        // (its default) until the game writes the key again.
        if (!v) {
            log_->error("store: " + file_.string() + ": skipped entry '" + key + "': " + why);
            continue;
        }
        loaded.emplace(std::move(key), std::move(*v));
    }
    return loaded;
}

// A new (or empty) file: the schema and its marks land in one transaction, so a crash here
// leaves an empty file that is simply set up again.
void Store::createSchema(sqlite3* db) {
    queryText(db, "PRAGMA journal_mode=WAL", file_);
    exec(db, "BEGIN IMMEDIATE", file_);
    // Another first launch may have set the file up while this one waited for the lock.
    if (queryInt(db, "PRAGMA application_id", file_) == 0 &&
        queryInt(db, "SELECT count(*) FROM sqlite_schema", file_) == 0) {
        exec(db, kSchema, file_);
        exec(db, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(), file_);
        exec(db, ("PRAGMA user_version=" + std::to_string(kFormatVersion)).c_str(), file_);
    }
    exec(db, "COMMIT", file_);
}

std::filesystem::path Store::lastGoodPath() const { return file_.string() + ".last-good"; }

// A consistent copy of the open store (the -wal included), written aside and then renamed over
// the previous copy, so a kill at any moment leaves the old copy or the new one.
void Store::saveLastGood() {
    const std::filesystem::path good = lastGoodPath();
    const std::filesystem::path temp = good.string() + ".new";
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr copy(raw);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(raw, "main", db_.get(), "main");
        rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(raw);
        if (backup) sqlite3_backup_finish(backup);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    copy.reset();
    if (rc == SQLITE_OK) std::filesystem::rename(temp, good, ec);
    if (rc != SQLITE_OK || ec) {
        std::filesystem::remove(temp, ec);
        log_->error("store: cannot keep a last good copy at " + good.string());
    }
}

int Store::getInt(const std::string& key, int def) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return def;
    if (const int* i = std::get_if<int>(&it->second)) return *i;
    if (const float* f = std::get_if<float>(&it->second)) {
        // 2^31 is exact in float; anything at or past it is out of int range.
        if (std::isfinite(*f) && std::trunc(*f) == *f && *f >= -2147483648.0f && *f < 2147483648.0f)
            return static_cast<int>(*f);
    }
    return def;
}

float Store::getFloat(const std::string& key, float def) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return def;
    if (const float* f = std::get_if<float>(&it->second)) return *f;
    if (const int* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
    return def;
}

std::string Store::getString(const std::string& key, const std::string& def) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return def;
    if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
    return def;
}

bool Store::hasKey(const std::string& key) const { return entries_.count(key) != 0; }

std::optional<StoreValue> Store::value(const std::string& key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::pair<std::string, StoreValue>> Store::entries() const { return {entries_.begin(), entries_.end()}; }

void Store::setInt(const std::string& key, int v) { set(key, v); }

void Store::setFloat(const std::string& key, float v) {
    if (std::isnan(v)) {
        // SQLite would store NaN as NULL, which no later open could read back as a float.
        if (log_) log_->error("store: refused NaN for '" + key + "'");
        return;
    }
    set(key, v);
}

void Store::setString(const std::string& key, const std::string& v) { set(key, v); }

void Store::set(const std::string& key, StoreValue v) {
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (sameValue(it->second, v)) return;
        it->second = std::move(v);
    } else {
        entries_.emplace(key, std::move(v));
    }
    queued_.insert(key);
}

void Store::save() { commit(); }
void Store::commitFrame() { commit(); }

void Store::commit() {
    if (queued_.empty()) return;
    if (file_.empty()) {  // in memory: nothing to write to
        queued_.clear();
        return;
    }
    if (!fileStillOurs()) {
        // Deleted or replaced under us: SQLite would go on writing to the orphaned inode and
        // everything would be gone at exit. Rebuild the file from memory instead.
        if (!failing_ && log_)
            log_->error("store: " + file_.string() + " vanished; writing all " + std::to_string(entries_.size()) +
                        " entries to a new file");
        failing_ = true;
        closeDb();
        for (const auto& [key, v] : entries_) queued_.insert(key);
        try {
            open(false);
        } catch (const std::exception& e) {
            closeDb();
            commitFailed(e.what());
            return;
        }
    }
    if (!writeQueued()) return;
    queued_.clear();
    if (failing_ && log_) log_->info("store: saved " + file_.string() + " again");
    failing_ = false;
}

std::vector<std::string> Store::unsavedKeys() const {
    if (file_.empty()) return {};
    return {queued_.begin(), queued_.end()};
}

bool Store::fileStillOurs() const {
    if (!db_) return false;
    unsigned long long dev = 0, ino = 0;
    return statFile(file_, dev, ino) && dev == fileDev_ && ino == fileIno_;
}

bool Store::writeQueued() {
    sqlite3* db = db_.get();
    const auto rollback = [&] {
        const std::string why = errorText(db);
        sqlite3_reset(begin_.get());
        sqlite3_reset(upsert_.get());
        sqlite3_reset(commit_.get());
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        commitFailed(why);
        return false;
    };

    const int began = sqlite3_step(begin_.get());
    sqlite3_reset(begin_.get());
    if (began != SQLITE_DONE) return rollback();

    sqlite3_stmt* up = upsert_.get();
    for (const std::string& key : queued_) {
        const StoreValue& v = entries_.at(key);
        sqlite3_bind_text(up, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(up, 2, typeName(v), -1, SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&v))
            sqlite3_bind_int(up, 3, *i);
        else if (const float* f = std::get_if<float>(&v))
            sqlite3_bind_double(up, 3, *f);
        else {
            const std::string& s = std::get<std::string>(v);
            sqlite3_bind_text(up, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        const int rc = sqlite3_step(up);
        sqlite3_reset(up);
        if (rc != SQLITE_DONE) return rollback();
    }
    sqlite3_clear_bindings(up);

    const int committed = sqlite3_step(commit_.get());
    sqlite3_reset(commit_.get());
    if (committed != SQLITE_DONE) return rollback();
    return true;
}

void Store::commitFailed(const std::string& why) {
    if (!failing_ && log_)
        log_->error("store: cannot save " + file_.string() + " (" + why + "); keeping " +
                    std::to_string(queued_.size()) + " writes to retry");
    failing_ = true;
}

void Store::endOfFrame(Runtime&) { commitFrame(); }

}  // namespace engine
