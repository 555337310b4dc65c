#pragma once
// The back end for many server processes: PostgreSQL through libpqxx. Each process keeps a few
// connections; verifiers claim queued rides with FOR UPDATE SKIP LOCKED, so any number of
// processes on any number of machines share one queue without handing a ride out twice.
#include "server/Storage.h"

#include <pqxx/connection>

#include <condition_variable>
#include <mutex>

namespace server {

class PostgresStorage : public Storage {
public:
    // `url`: postgresql://user@host:port/database (any libpq connection string).
    PostgresStorage(const std::string& url, int connections);
    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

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
    class Lease;
    std::string url_;
    std::string label_;  // the URL without its password, for messages
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    int open_ = 0, max_ = 0;
    std::mutex lock_;
    std::condition_variable returned_;

    std::unique_ptr<pqxx::connection> connect();
    template <typename F>
    auto run(F&& body) -> decltype(body(std::declval<pqxx::connection&>()));
};

}  // namespace server
