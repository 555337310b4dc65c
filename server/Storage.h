#pragma once
// Where players, rides, the verification queue and the leaderboards live. One interface, two
// back ends: SQLite in a data folder (one server process) and PostgreSQL (any number of server
// processes sharing one queue). Every method is safe to call from many threads at once and
// throws StorageError when the database fails.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class RideStatus { Queued, Verifying, Verified, Refused };
const char* statusName(RideStatus s);

struct Player {
    std::int64_t id = 0;
    std::string name;
    std::string tokenHash;  // hex SHA-256 of the token
};

struct Ride {
    std::int64_t id = 0;
    std::int64_t player = 0;
    int level = 0;
    double distance = 0;  // as claimed; listed only once verified
    RideStatus status = RideStatus::Queued;
    std::string reason;  // why it was refused
};

// A queued ride handed to a verifier.
struct Job {
    std::int64_t ride = 0;
    int level = 0;
    double distance = 0;
    std::string replay;  // JSON text of the replay
};

struct BoardEntry {
    int rank = 0;  // 1 = best
    std::int64_t player = 0;
    std::string name;
    double distance = 0;
    std::int64_t ride = 0;
};

struct Standing {
    int rank = 0;                        // 0 = not listed
    int of = 0;                          // players listed on the level
    std::vector<BoardEntry> neighbours;  // around the player, the player included
};

class Storage {
public:
    virtual ~Storage() = default;

    // nullopt when another player has the name (names are unique, letter case aside).
    virtual std::optional<std::int64_t> addPlayer(const std::string& name, const std::string& tokenHash) = 0;
    virtual std::optional<Player> player(std::int64_t id) = 0;

    virtual std::int64_t addRide(std::int64_t player, int level, double distance, const std::string& replay) = 0;
    virtual std::optional<Ride> ride(std::int64_t id) = 0;
    // The replay of a verified ride (the ghost others race); nullopt for any other ride.
    virtual std::optional<std::string> verifiedReplay(std::int64_t ride) = 0;

    // The oldest queued ride, marked as being verified; rides whose verification began more than
    // `staleSeconds` ago (a verifier that died) are handed out again.
    virtual std::optional<Job> claimJob(int staleSeconds) = 0;
    // Lists the ride on its level (the player's best ride there counts) or records the refusal.
    virtual void finishJob(std::int64_t ride, bool verified, const std::string& reason) = 0;

    // Players' best verified rides on a level, best first; ties go to the earlier ride.
    virtual std::vector<BoardEntry> top(int level, int n) = 0;
    // The player's place on a level with up to `around` entries either side. Without a verified
    // ride there, rank is 0 and the neighbours are the last `around` entries: the ones to beat.
    virtual Standing standing(std::int64_t player, int level, int around) = 0;
    // The place a verified ride holds among the level's best rides (1 + the other players ahead).
    virtual std::optional<Standing> rideStanding(std::int64_t ride) = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL with up to `connections` connections;
// anything else is a folder for SQLite. Throws StorageError naming the database when it cannot
// be opened.
std::unique_ptr<Storage> openStorage(const std::string& where, int connections = 8);

}  // namespace server
