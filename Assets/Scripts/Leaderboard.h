#pragma once
// The online leaderboards, as the game sees them: a won level's new best goes to the server in
// the background (the player is registered on first use), waits in the queue folder while the
// server cannot be reached, and its verification is followed until the server has re-ridden it;
// level selection asks for a level's top 10, the player's rank and the rival just above, whose
// ride it downloads as a ghost. Everything runs on the HTTP client's worker; answers are taken
// at the start of a frame, so no frame waits for the network. Without a server it does nothing.
#include "Scripts/LeaderboardAccount.h"
#include "Scripts/LeaderboardQueue.h"
#include "engine/core/Json.h"
#include "engine/core/System.h"
#include "engine/net/HttpClient.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Log;
}

struct LeaderboardConfig {
    std::string server;                 // "http://host:port" or "https://...", no trailing '/'; empty: offline
    std::string name;                   // the player's name on the boards
    std::filesystem::path accountFile;  // ids and tokens, per server (config folder)
    std::filesystem::path queueDir;     // rides waiting to be sent (data folder)
    std::filesystem::path ghostDir;     // rivals' rides and ghosts (data folder)
    double timeout = 15;                // s, per request
};

struct LeaderboardEntry {
    int rank = 0;  // 0: not given
    std::string name;
    float distance = 0;  // m
    std::string ride;    // the ride's id, for its replay
};

struct LevelBoard {
    enum class State { Offline, Loading, Ready, Failed };
    State state = State::Offline;
    std::vector<LeaderboardEntry> top;
    std::optional<int> rank, total;         // the player's, once they have a verified ride
    std::optional<LeaderboardEntry> rival;  // the entry just above the player's
    std::string error;
};

class Leaderboard : public engine::System {
public:
    // Rides a downloaded replay to write its ghost track; runs off the main thread and returns
    // an empty string or what went wrong. The game binary provides it.
    using GhostMaker =
        std::function<std::string(const std::filesystem::path& replay, const std::filesystem::path& ghost)>;

    explicit Leaderboard(engine::Log& log) : log_(&log) {}
    ~Leaderboard() override;

    // Turns the leaderboard on for `config.server` (a bad address is logged and leaves it off),
    // and starts sending what the queue holds for it.
    void configure(LeaderboardConfig config);
    void setGhostMaker(GhostMaker maker) { ghostMaker_ = std::move(maker); }
    bool online() const { return !config_.server.empty(); }
    const LeaderboardConfig& config() const { return config_; }

    // The largest replay a server takes.
    static constexpr size_t kMaxReplayBytes = 1u << 20;

    // A won level's new best, with the replay that rode it. A replay over kMaxReplayBytes is not
    // sent: the status says so.
    void submit(int level, float distance, const engine::Json& replay);
    // Rides submitted in this run, the last one's level and what became of it: "sending",
    // "submitted", "verified, rank 12 of 480", "refused: ...", "waiting for the server".
    int submissions() const { return submissions_; }
    int submittedLevel() const { return latest_.level; }
    const std::string& submissionText() const { return latest_.text; }

    // Fetches the level's board unless a recent one is at hand.
    void requestBoard(int level);
    const LevelBoard& board(int level) const;
    // Where the ghost of the level's rival is kept once downloaded (replays/rival-level-N.json).
    std::filesystem::path rivalGhost(int level) const;

    void beforePhysics(engine::Runtime&) override { frame(); }
    // Takes the answers that came, then sends what is due: once a frame.
    void frame();
    // The end of a run: waits up to `limit` for requests in flight (a ride being sent is in the
    // queue either way). True when none is left.
    bool finish(std::chrono::milliseconds limit);

    // "http://host:port" from what a player typed; nullopt when it is not an http(s) address.
    static std::optional<std::string> normaliseServer(const std::string& text);
    // Letters, digits, '-', '_', ' ' and '.', 1 to 24 of them.
    static bool validName(const std::string& name);

private:
    using Clock = std::chrono::steady_clock;
    struct Latest {
        int level = -1;
        std::filesystem::path file;  // in the queue until the server takes it
        std::string ride;            // the server's id for it
        std::string text;
        int polls = 0;
    };
    struct BoardSlot {
        LevelBoard board;
        Clock::time_point fetched{};
        int waiting = 0;  // requests out
        bool topFailed = false;
    };

    engine::HttpRequest request(const std::string& method, const std::string& path, std::string body = {}) const;
    const LeaderboardAccount* account() const;
    void pump();
    void registerPlayer();
    void sendRide(const std::filesystem::path& file);
    void rideAnswered(const std::filesystem::path& file, int level, const engine::HttpResponse& r);
    void waitForServer(const engine::HttpResponse& r, const std::string& what);
    void poll();
    void pollAnswered(const engine::HttpResponse& r);
    void topAnswered(int level, const engine::HttpResponse& r);
    void rankAnswered(int level, const engine::HttpResponse& r);
    void boardDone(int level);
    void fetchRivalGhost(int level);
    void setLatest(const std::filesystem::path& file, const std::string& text);

    engine::Log* log_;
    LeaderboardConfig config_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<LeaderboardQueue> queue_;
    std::map<std::string, LeaderboardAccount> accounts_;
    GhostMaker ghostMaker_;
    bool registering_ = false;
    bool sending_ = false;
    int unauthorised_ = 0;  // refusals of the token in a row
    std::optional<Clock::time_point> retryAt_;
    Clock::duration retryDelay_{};
    std::optional<Clock::time_point> pollAt_;
    Latest latest_;
    int submissions_ = 0;
    std::map<int, BoardSlot> boards_;
    struct GhostJob {
        int level = 0;
        std::string ride;
        std::filesystem::path made, kept;
        std::future<std::string> result;
    };
    std::optional<GhostJob> ghostJob_;
    std::set<std::string> ghostless_;  // rides whose ghost could not be made: not tried again
    void ghostMade();
};

// What a server's refusal says: its "reason" (or "error", "message") field, or the status.
std::string leaderboardReason(const engine::HttpResponse& r);
