#pragma once
// The HTTP interface: JSON in and out, every refusal a 4xx with {"error": "..."} and no change
// to the store.
//   POST /v1/players                 {"name"} -> 201 {"id", "name", "token"}
//   POST /v1/rides                   Bearer token, {"level", "distance", "replay"} -> 202 {"id", "status"}
//   GET  /v1/rides/ID                -> {"id", "player", "level", "distance", "status", "reason", "rank", "of"}
//   GET  /v1/rides/ID/replay         -> the replay of a verified ride
//   GET  /v1/levels                  -> {"data", "levels": [{"level", "target", "seconds"}]}
//   GET  /v1/levels/N/top?n=10       -> [{"rank", "player", "name", "distance", "ride"}]
//   GET  /v1/players/ID/rank?level=N -> {"player", "level", "rank", "of", "distance", "ride", "neighbours"}
// "of" (players on the level) is also sent as "total".
#include "server/Levels.h"
#include "server/RateLimiter.h"
#include "server/Storage.h"

#include <functional>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

struct ApiSettings {
    size_t maxReplayBytes = 1u << 20;
    double readsPerMinute = 1200;  // per address; 0 = unlimited
    double playersPerMinute = 6;   // new players per address
    double ridesPerMinute = 12;    // submissions per player
    bool trustProxy = false;       // take the client's address from X-Forwarded-For
};

class Api {
public:
    // `queued` is called after each ride is stored, so a verifier looks at once.
    Api(Storage& storage, std::vector<Level> levels, std::string fingerprint, ApiSettings settings,
        std::function<void()> queued);
    void install(httplib::Server& http);

private:
    void postPlayer(const httplib::Request& req, httplib::Response& res);
    void postRide(const httplib::Request& req, httplib::Response& res);
    void getRide(const httplib::Request& req, httplib::Response& res);
    void getReplay(const httplib::Request& req, httplib::Response& res);
    void getLevels(const httplib::Request& req, httplib::Response& res);
    void getTop(const httplib::Request& req, httplib::Response& res);
    void getRank(const httplib::Request& req, httplib::Response& res);

    // The client's address, for the per-address limits.
    std::string address(const httplib::Request& req) const;
    // The player whose token the request carries; a 401 otherwise.
    Player bearer(const httplib::Request& req);
    static void limit(RateLimiter& l, const std::string& key, const char* what);
    void knownLevel(std::int64_t level, int status) const;

    Storage& storage_;
    std::vector<Level> levels_;
    std::string fingerprint_;
    ApiSettings settings_;
    std::function<void()> queued_;
    RateLimiter reads_, players_, ridesByPlayer_, ridesByAddress_;
};

}  // namespace server
