#pragma once
// The proof of a ride: its replay played again headless with this server's engine and game
// data. A ride counts when the replay wins the level it claims, with at least the distance it
// claims; the game's own rule makes that a win within the level's countdown.
#include "app/Runner.h"
#include "engine/core/Json.h"

#include <filesystem>
#include <optional>
#include <string>

namespace server {

struct Verdict {
    bool verified = false;
    std::string reason;    // why not, in words a player can read
    double distance = 0;   // reached in the re-simulated win, when there was one
    double seconds = 0;    // of the ride's countdown used when it won
    long long frames = 0;  // simulated
};

// The frames a replay may hold in any one second of its time: the wheelie counter counts
// frames, so a replay with more frames a second than any display shows would count more.
constexpr int kMaxFramesPerSecond = 500;

// What can be told without playing: whether the JSON is a replay of this game at all, recorded
// with this game data (`fingerprint`), at a frame rate a display shows. The reason when not.
std::optional<std::string> precheckReplay(const engine::Json& replay, const std::string& fingerprint);

// The replay as the server keeps and plays it: without the stored bests it began with, so the
// best a win sets is the distance of that win. Bests are shown, never ridden on.
void dropBests(engine::Json& replay);

// Plays a replay (JSON text, kept as dropBests() leaves it) until it wins `level` with at
// least `claimed`, or ends. Runs the game in this process: call it in a process of its own;
// `prepared` is what that process was given ready (PreparedData::of), else it is worked out.
Verdict checkRide(const std::string& replay, int level, double claimed, const std::filesystem::path& assets,
                  const app::PreparedData& prepared = {});

}  // namespace server
