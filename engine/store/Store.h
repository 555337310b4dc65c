#pragma once
// Persistent key-value store for player progress (coins, owned bikes, settings), kept in
// one SQLite file.
//
// Everything is loaded into memory when the store opens, so reads never touch the disk.
// Writes change memory at once and are queued; commitFrame() (end of every frame) or save()
// writes the queued entries in one transaction, so the file always holds exactly what some
// completed commit wrote, even if the process is killed mid-frame.
//
// Cross-type reads:
//   getFloat of an int entry  -> the int's value (exact for |v| <= 2^24, the nearest float beyond)
//   getInt of a float entry   -> the float's value if it is a whole number in int range, else def
//   getString of a number, or getInt/getFloat of a string -> def
//   any read of an absent key -> def
// Writing a key with another type replaces the entry and its type.
#include "engine/core/System.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Runtime;

using StoreValue = std::variant<int, float, std::string>;

class Store : public System {
public:
    // This frame's writes are committed at the end of the frame.
    void endOfFrame(Runtime& rt) override;
    // In memory only, no file: for tests and tools. Commits just drop the queue.
    Store();
    // Opens or creates the file (and its parent folders). A file that is not a valid store, or
    // that cannot be read, is moved aside to "<file>.bad" (or .bad2, ...) and replaced by the
    // last good copy ("<file>.last-good", taken at every clean open of a verified store), or else
    // the store starts empty. An empty (0-byte) file beside a last good copy is lost progress:
    // the copy is restored too; a missing file is a new store. An entry that cannot be read back
    // is skipped with an error line; the others load. Throws
    // std::runtime_error only if no store can be opened or created at that path at all (a
    // folder, FIFO, dangling link or read-only file in its place, a data folder that is a file).
    // `log` must outlive the store.
    Store(std::filesystem::path file, Log& log);
    // The same, but where no store can be had at that path the game still runs on an in-memory
    // store, and the log says once that progress will not be saved and why.
    static Store openOrInMemory(std::filesystem::path file, Log& log);
    // Commits whatever is still queued.
    ~Store();
    Store(Store&& other) noexcept;
    Store& operator=(Store&& other) noexcept;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def) const;
    bool hasKey(const std::string& key) const;

    void setInt(const std::string& key, int v);
    // NaN is refused (logged, old value kept): it cannot be stored and always marks a bug.
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);

    // Explicit save point: commits the queued writes at once.
    void save();
    // End of every frame: the frame's writes in one transaction; no-op when nothing changed.
    // A failed commit is logged and keeps the queue, so the next commit retries.
    void commitFrame();

    // Keys written but not yet on disk, because the last commit failed (a full disk, a folder
    // that cannot be made again): what a run reports as not saved. Empty in memory.
    std::vector<std::string> unsavedKeys() const;

    std::optional<StoreValue> value(const std::string& key) const;
    std::vector<std::pair<std::string, StoreValue>> entries() const;  // sorted by key
    const std::filesystem::path& file() const { return file_; }       // empty in memory

    struct CloseDb {
        void operator()(sqlite3* db) const noexcept;
    };
    struct FinalizeStmt {
        void operator()(sqlite3_stmt* stmt) const noexcept;
    };

private:
    using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
    using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

    void set(const std::string& key, StoreValue v);
    void commit();
    bool writeQueued();
    bool fileStillOurs() const;
    std::map<std::string, StoreValue> open(bool atStart = true);
    void prepareFolder();
    std::string lostProgress() const;
    std::map<std::string, StoreValue> recover(const std::string& damage);
    std::map<std::string, StoreValue> openVerified();
    void verifyOurs(sqlite3* db);
    std::map<std::string, StoreValue> loadEntries(sqlite3* db);
    void createSchema(sqlite3* db);
    std::filesystem::path lastGoodPath() const;
    void saveLastGood();
    void closeDb();
    void commitFailed(const std::string& why);

    std::filesystem::path file_;
    Log* log_ = nullptr;
    std::map<std::string, StoreValue> entries_;
    std::set<std::string> queued_;
    // Identity of the file we opened, to notice it being deleted or replaced under us.
    unsigned long long fileDev_ = 0, fileIno_ = 0;
    bool failing_ = false;  // the last commit failed: log once per failure streak, not every frame
    DbPtr db_;
    // Declared after db_ so they are finalized before it closes.
    StmtPtr begin_, upsert_, commit_;
};

}  // namespace engine
