#pragma once
// A rival's ghost from the replay a leaderboard server hands out: the game binary rides the
// replay headless in a child process of its own (so a hostile replay cannot touch this one, and
// its CPU time and memory are bounded) and writes the ghost track the game draws.
#include <filesystem>
#include <string>

namespace app {

// Blocks until the child is done. Returns an empty string, or what went wrong.
std::string rideRivalGhost(const std::filesystem::path& assets, const std::filesystem::path& replay,
                           const std::filesystem::path& ghost);

}  // namespace app
