// Soak run of the saved progress (not a test): the game binary, headless, is killed at random
// moments while a reward's coins are being credited, and two game processes are started at once
// on one data folder. After each round the store is opened and checked:
//   coins lost     the reward was claimed (its claim is stored) but fewer coins were kept;
//   files damaged  the store had to be moved aside, or a temporary file was left behind.
//
//   progress_soak [--kills N] [--pairs N] [--seed S]    (defaults: 20 kills, 5 pairs)
//
// Prints a line per case and a summary; exits 1 if a coin was lost or a file damaged.
#include "engine/core/Log.h"
#include "engine/store/Store.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kReward = 50;  // coins of one "claimReward"
const char* const kCoins = "coinsValue";
const char* const kClaims = "downloadOfferIdentifier";

struct Progress {
    int coins = 0, claims = 0;
    bool damaged = false;
};

// The store as the next start of the game sees it.
Progress readProgress(const fs::path& data) {
    engine::Log log;
    Progress p;
    {
        const engine::Store s(data / "progress.db", log);
        p.coins = s.getInt(kCoins);
        p.claims = s.getInt(kClaims);
    }
    for (const engine::LogEntry& e : log.entries()) p.damaged = p.damaged || e.level == engine::LogLevel::Error;
    for (const auto& e : fs::directory_iterator(data))
        p.damaged = p.damaged || e.path().extension() == ".tmp" || e.path().extension() == ".part";
    return p;
}

// A stored value as another process sees it while the game runs, read over one read-only
// connection so that a poll costs microseconds (0 when unreadable).
class StoreWatch {
public:
    StoreWatch(const fs::path& data, const char* key) {
        if (sqlite3_open_v2((data / "progress.db").c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
        sqlite3_busy_timeout(db_, 2);
        sqlite3_prepare_v2(db_, "SELECT value FROM entries WHERE key = ?1", -1, &query_, nullptr);
        sqlite3_bind_text(query_, 1, key, -1, SQLITE_STATIC);
    }
    ~StoreWatch() {
        sqlite3_finalize(query_);
        sqlite3_close(db_);
    }
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;
    int value() {
        if (!query_) return 0;
        const int v = sqlite3_step(query_) == SQLITE_ROW ? sqlite3_column_int(query_, 0) : 0;
        sqlite3_reset(query_);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

// A claim every `every` frames, `count` of them, from frame 5.
void writeClaims(const fs::path& file, int count, int every) {
    std::ofstream out(file);
    out << "[";
    for (int i = 0; i < count; ++i)
        out << (i ? "," : "") << R"({"frame": )" << 5 + i * every << R"(, "call": "Coin.claimReward"})";
    out << "]";
}

pid_t start(const fs::path& data, const fs::path& script, long long frames) {
    std::fflush(stdout);  // or the child's stdout would repeat what is buffered
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const std::string dataArg = data.string(), scriptArg = script.string(), framesArg = std::to_string(frames);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(WHEELIE_BINARY, WHEELIE_BINARY, "--headless", "--quiet", "--scene", "GamePlay", "--data-dir", dataArg.c_str(),
          "--input", scriptArg.c_str(), "--frames", framesArg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

struct Totals {
    int rounds = 0, lost = 0, damaged = 0, refused = 0, roundsLosing = 0;
};

// Kills the game at a random moment of a claim's credit: after the claim is stored, before the
// credit would have ended.
Totals killsDuringCredits(const fs::path& dir, int kills, std::mt19937& rng) {
    const fs::path data = dir / "kills", script = dir / "claim.json";
    writeClaims(script, 1, 0);
    waitFor(start(data, script, 5 + kReward + 5));  // the first start sets the store up
    // Each kill is aimed at a random point of the credit: once the claim and that many of its
    // coins are seen stored.
    std::uniform_int_distribution<int> aim(0, kReward - 1);
    Totals t;
    for (int k = 0; k < kills; ++k) {
        const Progress before = readProgress(data);
        StoreWatch claims(data, kClaims), coins(data, kCoins);
        const int target = aim(rng);
        const pid_t pid = start(data, script, 100000);
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
        while ((claims.value() == before.claims || coins.value() - before.coins < target) && Clock::now() < giveUp) {}
        kill(pid, SIGKILL);
        waitFor(pid);
        const Progress after = readProgress(data);
        const int claimed = after.claims - before.claims;
        const int lost = std::max(0, before.coins + claimed * kReward - after.coins);
        ++t.rounds;
        t.lost += lost;
        t.roundsLosing += lost > 0;
        t.damaged += after.damaged;
        std::printf("kill %d (aimed at coin %d): %d claim(s) stored, %d of %d coins kept%s\n", k, target, claimed,
                    after.coins - before.coins, claimed * kReward, after.damaged ? ", store damaged" : "");
    }
    return t;
}

// Two sessions of claims started together on one folder: the second refuses to start, or both
// run and every claim's coins are kept.
Totals twoProcesses(const fs::path& dir, int pairs) {
    const fs::path data = dir / "pairs", script = dir / "claims.json";
    constexpr int kClaimsEach = 20, kEvery = kReward + 10;
    writeClaims(script, kClaimsEach, kEvery);
    const long long frames = 5 + kClaimsEach * kEvery + 10;
    Totals t;
    for (int p = 0; p < pairs; ++p) {
        fs::create_directories(data);
        const Progress before = readProgress(data);
        const pid_t a = start(data, script, frames), b = start(data, script, frames);
        const int sa = waitFor(a), sb = waitFor(b);
        const Progress after = readProgress(data);
        int ran = 0;
        for (int s : {sa, sb}) {
            ran += s == 0;
            t.refused += s == 4;
        }
        const int expected = before.coins + ran * kClaimsEach * kReward;
        const int lost = std::max(0, expected - after.coins);
        ++t.rounds;
        t.lost += lost;
        t.roundsLosing += lost > 0;
        t.damaged += after.damaged;
        std::printf("pair %d: exit %d and %d, %d coins expected, %d kept%s\n", p, sa, sb, expected - before.coins,
                    after.coins - before.coins, after.damaged ? ", store damaged" : "");
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 20, pairs = 5;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--kills") == 0)
            kills = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--pairs") == 0)
            pairs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: progress_soak [--kills N] [--pairs N] [--seed S]\n");
            return 2;
        }
    }
    if (kills < 0 || pairs < 0 || kills > 10000 || pairs > 1000) {
        std::fprintf(stderr, "progress_soak: --kills and --pairs take 0 to 10000 and 0 to 1000\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("wheelie_progress_soak_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(seed);
    const Totals k = killsDuringCredits(dir, kills, rng);
    const Totals p = twoProcesses(dir, pairs);
    fs::remove_all(dir);
    std::printf("kills during credits: %d, coins lost %d (in %d of them), files damaged %d\n", k.rounds, k.lost,
                k.roundsLosing, k.damaged);
    std::printf("two processes on one folder: %d pairs, %d refused to start, coins lost %d, files damaged %d\n",
                p.rounds, p.refused, p.lost, p.damaged);
    const bool ok = k.lost + k.damaged + p.lost + p.damaged == 0;
    std::printf("progress soak: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
