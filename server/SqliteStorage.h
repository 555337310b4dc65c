#pragma once
// The embedded back end: one SQLite database, leaderboard.db, in a data folder, for a single
// server process. One connection behind a lock; WAL keeps a reader from waiting on the disk.
// Rides left half-verified by a process that stopped are queued again when it opens.
#include "server/Storage.h"

#include <filesystem>
#include <mutex>

struct sqlite3;

namespace server {

class SqliteStorage : public Storage {
public:
    explicit SqliteStorage(const std::filesystem::path& folder);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    std::optional<std::int64_t> addPlayer(const std::string& name, const std::string& tokenHash) override;
    std::optional<Player> player(std::int64_t id) override;
    std::int64_t addRide(std::int64_t player, int level, double distance, const std::string& replay) override;
    std::optional<Ride> ride(std::int64_t id) override;
    std::optional<std::string> verifiedReplay(std::int64_t ride) override;
    std::optional<Job> claimJob(int staleSeconds) override;
    void finishJob(std::int64_t ride, bool verified, const std::string& reason) override;
    std::vector<BoardEntry> top(int level, int n) override;
    Standing standing(std::int64_t player, int level, int around) override;
    std::optional<Standing> rideStanding(std::int64_t ride) override;

private:
    class Statement;
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::mutex lock_;

    void exec(const char* sql);
    int placeOf(int level, double distance, std::int64_t ride, std::int64_t player);
    int countOn(int level);
};

}  // namespace server
