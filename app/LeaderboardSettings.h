#pragma once
// The leaderboard's settings in the config folder (leaderboard.json): the server's address and
// the player's name, e.g. {"server": "https://rides.example.org", "name": "kim"}. No server (the
// default) keeps the game offline. --leaderboard and --player override them for one run.
#include <filesystem>
#include <string>

namespace app {

struct LeaderboardSettings {
    std::string server;  // empty: offline
    std::string name;    // empty: "rider"
};

// Absent file: the defaults and no error. A bad file: the defaults (offline), and `error` names
// the file and what was wrong.
LeaderboardSettings loadLeaderboardSettings(const std::filesystem::path& file, std::string& error);
// Throws std::runtime_error naming the file.
void saveLeaderboardSettings(const std::filesystem::path& file, const LeaderboardSettings& settings);

}  // namespace app
