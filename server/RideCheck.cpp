/*
 * Decides whether a submitted replay really wins the level and distance claimed for it.
 * precheckReplay judges the parsed replay without playing it, while checkRide plays the text
 * through the game without a display and watches the ride manager after each frame. A ride counts
 * as ended when its timer stops, and the level-complete panel tells a win from a loss. The
 * distance of a win comes from the personal best in the run's store, not from the claim.
 */
#include "server/RideCheck.h"

#include "Scripts/GameManager.h"
#include "Scripts/PersonalBest.h"
#include "app/Replay.h"
#include "app/Runner.h"
#include "app/UsageError.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace server {

namespace {

std::string metres(double d) {
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", d);
    return out;
}

// At 0.25 seconds a frame, the fifth brings the span to 1.25, so the first is dropped and four
// remain. A single frame longer than a second stays as a window of one.
std::optional<std::string> tooManyFrames(const app::Replay& r) {
    // Two fingers over the frames: the widest run of frames within one second of ride time.
    size_t first = 0;
    double span = 0;
    for (size_t last = 0; last < r.frames.size(); ++last) {
        span += r.frames[last].dt;
        while (span > 1.0 && first < last) span -= r.frames[first++].dt;
        if (last - first + 1 > static_cast<size_t>(kMaxFramesPerSecond))
            return "the replay runs faster than " + std::to_string(kMaxFramesPerSecond) +
                   " frames a second (at frame " + std::to_string(last) + ")";
    }
    return std::nullopt;
}

// The replay in a file of memory only, for the runner, which plays replays from files.
struct MemoryFile {
    int fd = -1;
    explicit MemoryFile(const std::string& text) {
        fd = memfd_create("replay", MFD_CLOEXEC);
        if (fd < 0) throw std::runtime_error("no memory file for the replay");
        for (size_t done = 0; done < text.size();) {
            // write() may take only part of the text, so the loop goes on from where it stopped.
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) throw std::runtime_error("cannot write the replay to memory");
            done += static_cast<size_t>(n);
        }
    }
    ~MemoryFile() { close(fd); }
    // Opening this path starts at the beginning of the file, although fd itself stands at the end
    // after writing. It works only while this object lives.
    std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd); }
};

struct Win {
    int level = -1;
    double distance = 0, seconds = 0;
};

// An empty text is skipped because find() would match it forever.
std::string withoutText(std::string s, const std::string& text) {
    for (size_t at; !text.empty() && (at = s.find(text)) != std::string::npos;) s.erase(at, text.size());
    return s;
}

bool panelShown(const engine::Ref<engine::SceneObject>& panel) { return panel && panel->activeSelf(); }

}  // namespace

// Edits the replay in place, removing store keys that start with "BestDistance"; a replay without
// a store object is left alone.
void dropBests(engine::Json& replay) {
    if (!replay.is_object() || !replay.contains("store") || !replay["store"].is_object()) return;
    engine::Json& store = replay["store"];
    for (auto it = store.begin(); it != store.end();)
        it = it.key().rfind("BestDistance", 0) == 0 ? store.erase(it) : std::next(it);
}

// Returns the reason for a refusal, or nullopt when the replay may go on to be played. Parse
// errors become reasons too.
std::optional<std::string> precheckReplay(const engine::Json& replay, const std::string& fingerprint) {
    try {
        const app::Replay r = app::Replay::parse(replay, "replay");
        if (r.data != fingerprint)
            return "replay: recorded with other game data or another build (" + r.data + ", this server plays " +
                   fingerprint + ")";
        return tooManyFrames(r);
    } catch (const app::UsageError& e) {
        return e.what();
    }
}

Verdict checkRide(const std::string& replay, int level, double claimed, const std::filesystem::path& assets,
                  const app::PreparedData& prepared) {
    Verdict v;
    const MemoryFile file(replay);
    app::Options o;
    o.headless = true;
    o.quiet = true;
    o.assetDir = assets;
    o.replay = file.path();
    std::optional<Win> won, wonElsewhere, wonShort;
    bool failedHere = false;
    try {
        app::Run run(o, prepared);
        engine::Runtime& rt = run.runtime();
        // Without a frame limit nothing is played, and the ride ends up unverified.
        const long long limit = run.frameLimit().value_or(0);
        const GameManager* seen = nullptr;
        bool wasRunning = false;
        for (long long f = 0; f < limit && !won; ++f) {
            run.beforeFrame(f);
            rt.frame(run.replayFrameTime(f));
            run.afterFrame(f);
            v.frames = f + 1;
            GameManager* gm = GameManager::instance(rt);
            if (gm != seen) wasRunning = false;  // a ride (re)loaded this frame cannot have ended in it
            seen = gm;
            if (!gm) continue;
            const bool running = gm->timerRunning();
            if (wasRunning && !running) {
                const int l = gm->level;
                if (panelShown(gm->levelComplete)) {
                    const float d = PersonalBest::read(rt.system<engine::Store>(), l).value_or(0);
                    const double used = l < static_cast<int>(gm->TimeArray.size())
                                            ? gm->TimeArray[static_cast<size_t>(l)] - gm->secondsLeft()
                                            : 0;
                    // Only a full match ends the loop; a win elsewhere or too short is remembered
                    // while later rides in the replay get their chance. For a distance of 100 the
                    // highest claim accepted is about 100.0002.
                    const Win w{l, d, used};
                    // Claims come from a float in the game; its last digit may round either way.
                    if (l != level)
                        wonElsewhere = w;
                    else if (claimed <= d * (1 + 1e-6) + 1e-4)
                        won = w;
                    else
                        wonShort = w;
                } else if (l == level) {
                    failedHere = true;
                }
            }
            wasRunning = running;
            if (rt.quitRequested()) break;
        }
    } catch (const app::UsageError& e) {
        // The runner names the memory file, which the player knows as the replay, and files of
        // the server's, whose folders are none of the player's business.
        v.reason = withoutText(withoutText(e.what(), file.path().string() + ": "), (assets / "").string());
        return v;
    }
    // The reasons run from the nearest miss to the least specific, so a short win on the right
    // level is reported ahead of a win on another or a timeout.
    if (won) {
        v.verified = true;
        v.distance = won->distance;
        v.seconds = won->seconds;
    } else if (wonShort) {
        v.distance = wonShort->distance;
        v.reason = "the replay wins level " + std::to_string(level) + " with " + metres(wonShort->distance) +
                   ", not the " + metres(claimed) + " claimed";
    } else if (wonElsewhere) {
        v.reason =
            "the replay wins level " + std::to_string(wonElsewhere->level) + ", not level " + std::to_string(level);
    } else if (failedHere) {
        v.reason = "the replay runs out of time on level " + std::to_string(level);
    } else {
        v.reason = "the replay ends before it wins level " + std::to_string(level) + " (" + std::to_string(v.frames) +
                   " frames played)";
    }
    return v;
}

}  // namespace server
