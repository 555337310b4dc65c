#pragma once
// Rides waiting to reach a leaderboard server: one file per ride in a folder of the data folder,
// written before the first attempt to send it and removed once the server has taken it (or
// refused it for good), so a ride survives a server that is down, a lost network and a quit.
#include "engine/core/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct QueuedRide {
    std::filesystem::path file;
    std::string server;
    int level = 0;
    float distance = 0;  // m, as claimed
    engine::Json replay;
};

class LeaderboardQueue {
public:
    explicit LeaderboardQueue(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Writes the ride's file, and drops the rides of the same level and server waiting before
    // it (a new best makes them moot); returns it. Throws std::runtime_error naming the file.
    std::filesystem::path add(const std::string& server, int level, float distance, const engine::Json& replay);
    // The waiting rides' files for `server`, oldest first. Reads only the files' heads.
    std::vector<std::filesystem::path> waiting(const std::string& server) const;
    // Reads a ride back. A file that is not a ride is moved aside (".bad") and `error` says so.
    std::optional<QueuedRide> read(const std::filesystem::path& file, std::string& error) const;
    void remove(const std::filesystem::path& file) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};
