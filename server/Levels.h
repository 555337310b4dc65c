#pragma once
// The levels a ride can be listed on, as the game data sets them: the target wheelie distance
// and the countdown of each, read from the ride scene's ride manager.
#include <filesystem>
#include <vector>

namespace server {

struct Level {
    double target = 0;   // wheelie distance to reach
    double seconds = 0;  // countdown
};

// Throws std::runtime_error naming the data folder when it has no ride scene with levels.
std::vector<Level> readLevels(const std::filesystem::path& assets);

}  // namespace server
