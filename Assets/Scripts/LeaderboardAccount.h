#pragma once
// The player's account on each leaderboard server: the id and the secret token a server gave
// when the player first submitted there. Kept in one file in the config folder that only the
// user may read (mode 0600); the token is never logged.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

struct LeaderboardAccount {
    std::string id;     // letters, digits, '-' and '_': it goes into request paths
    std::string token;  // visible ASCII: it goes into a header
};

namespace LeaderboardAccounts {

// Absent file: no accounts. An unreadable or malformed file: no accounts, and `error` names the
// file and what was wrong. A file that others may read is made private again (and `error` says so).
std::map<std::string, LeaderboardAccount> load(const std::filesystem::path& file, std::string& error);
// Written whole to a private temporary file, then renamed over the old one. Throws
// std::runtime_error naming the file.
void save(const std::filesystem::path& file, const std::map<std::string, LeaderboardAccount>& accounts);

// Whether a server's answers can be used as they are.
bool validId(const std::string& id);
bool validToken(const std::string& token);

}  // namespace LeaderboardAccounts
