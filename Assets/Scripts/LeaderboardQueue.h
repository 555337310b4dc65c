#pragma once
// Rides waiting to reach a leaderboard server: one file per ride, in a folder per server inside
// the data folder's queue, written before the first attempt to send it and removed once the
// server has taken it (or refused it for good), so a ride survives a server that is down, a
// lost network and a quit. Each file is the request's body as it stands, so the HTTP worker
// sends it without the main thread reading it again.
#include "engine/core/Json.h"

#include <filesystem>
#include <string>
#include <vector>

class LeaderboardQueue {
public:
    // The rides for `server` live in folder/<a hash of the server's address>/.
    LeaderboardQueue(const std::filesystem::path& folder, const std::string& server);

    // Writes the ride's file, and drops the rides of the same level waiting before it (a new
    // best makes them moot); returns it. Throws std::runtime_error naming the file.
    std::filesystem::path add(int level, float distance, const engine::Json& replay);
    // The waiting rides' files, oldest first.
    std::vector<std::filesystem::path> waiting() const;
    void remove(const std::filesystem::path& file) const;
    // The level a ride's file is for (from its name), or -1.
    static int levelOf(const std::filesystem::path& file);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::string server_;
};
