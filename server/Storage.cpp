/*
 * Chooses the back end from the form of the location and gives ride statuses their text names; the
 * caller owns the storage returned.
 */
#include "server/Storage.h"

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

namespace server {

const char* statusName(RideStatus s) {
    switch (s) {
    case RideStatus::Queued: return "queued";
    case RideStatus::Verifying: return "verifying";
    case RideStatus::Verified: return "verified";
    case RideStatus::Refused: return "refused";
    }
    return "queued";
}

std::unique_ptr<Storage> openStorage(const std::string& where, int connections) {
    // rfind from position 0 can match only at the start: a prefix test.
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresStorage>(where, connections);
    return std::make_unique<SqliteStorage>(where);
}

}  // namespace server
