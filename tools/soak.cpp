// Soak run (not a test): rides "GamePlay" headless on every bike for a stretch of game time with
// random input (keys held and released, the axes, touch drags with wild positions, restarts),
// and checks every frame that bodies, wheels and the bike's state stay finite, and every game
// minute how much memory the process holds.
//
//   soak [--minutes M] [--seed S]     M minutes of game time per bike at 60 fps (default 60)
//
// Prints one line per bike and a summary; exits 1 if anything went non-finite or memory grew
// by more than a quarter after the first game minute.
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <unistd.h>

#include "engine/core/Runtime.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>

namespace {

long residentKb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const char* const kKeys[] = {"W", "S", "A", "D", "Up", "Down", "Left", "Right",
                             "2", "X", "F", "V", "C",  "R",    "Z",    "Space"};

struct BikeResult {
    long long frames = 0;
    long long badFrames = 0;   // frames with anything non-finite after the frame
    long long recoveries = 0;  // "went non-finite" lines from the physics
    long long crashes = 0;     // frames that began a crash
    long long crashedFrames = 0;
    long long restarts = 0;       // "new start" lines
    long long panelRestarts = 0;  // put back at the start after 5 s crashed or fallen
    long long actions = 0;
    float topSpeed = 0;  // km/h
    long startKb = 0, afterMinuteKb = 0, peakKb = 0, endKb = 0;
    double seconds = 0;
};

BikeResult ride(int bike, long long frames, unsigned seed) {
    BikeResult r;
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->registry().findStatic("GameConstant.Bikeselection")->set(bike);
    rt->loadSceneNow("GamePlay");
    std::mt19937 rng(seed + static_cast<unsigned>(bike) * 7919u);
    std::uniform_real_distribution<float> unit(0, 1);
    long long nextAction = 0;
    bool wasCrashed = false;
    long long stuckFrames = 0;  // crashed, or fallen off the world
    r.startKb = r.peakKb = residentKb();
    const auto t0 = std::chrono::steady_clock::now();
    for (long long f = 0; f < frames; ++f) {
        engine::Input& in = rt->system<engine::Input>();
        while (f >= nextAction) {
            ++r.actions;
            const float pick = unit(rng);
            if (pick < 0.6f) {
                // Throttle is held most of the time, so the bike actually rides and wheelies.
                const char* key = unit(rng) < 0.4f ? "W" : kKeys[rng() % std::size(kKeys)];
                in.setKey(key, unit(rng) < 0.6f);
            } else if (pick < 0.75f) {
                in.setAxisOverride(unit(rng) < 0.5f ? "Vertical" : "Horizontal", unit(rng) * 2 - 1);
            } else if (pick < 0.8f) {
                in.clearAxisOverride("Vertical");
                in.clearAxisOverride("Horizontal");
            } else {
                // Touches, now and then far off screen or not numbers at all.
                const float wild = unit(rng);
                float x = unit(rng) * 1280, y = unit(rng) * 720;
                if (wild < 0.05f)
                    x = -std::numeric_limits<float>::infinity();
                else if (wild < 0.1f)
                    y = std::numeric_limits<float>::quiet_NaN();
                else if (wild < 0.15f)
                    x = 3e38f;
                in.setTouch(static_cast<int>(rng() % 3), {x, y}, unit(rng) < 0.7f);
            }
            nextAction = f + 6 + static_cast<long long>(rng() % 120);
        }
        rt->frame(1.0f / 60);
        ++r.frames;

        bool bad = false;
        for (engine::RigidBody* b : rt->componentsOfType<engine::RigidBody>())
            bad = bad || !finite(b->transform().position()) || !finite(b->velocity());
        for (engine::PhysicsWheel* w : rt->componentsOfType<engine::PhysicsWheel>())
            bad = bad || !std::isfinite(w->rpm());
        for (BikeController* c : rt->componentsOfType<BikeController>()) {
            bad =
                bad || !std::isfinite(c->bikeSpeed) || !std::isfinite(c->EngineRPM) || !std::isfinite(c->tmpMassShift);
            if (c->object().activeInHierarchy()) {
                if (std::isfinite(c->bikeSpeed)) r.topSpeed = std::max(r.topSpeed, c->bikeSpeed);
                if (c->crashed && !wasCrashed) ++r.crashes;
                wasCrashed = c->crashed;
                r.crashedFrames += c->crashed;
                // A player would restart from the panel: back to the start after 5 s down.
                const bool lost = c->crashed || c->transform().position().y < -50;
                stuckFrames = lost ? stuckFrames + 1 : 0;
                if (stuckFrames > 300) {
                    c->transform().setPosition({0, 1, -11});
                    c->Restart();
                    stuckFrames = 0;
                    ++r.panelRestarts;
                }
            }
        }
        r.badFrames += bad;
        if (f % 3600 == 3599) {
            const long kb = residentKb();
            r.peakKb = std::max(r.peakKb, kb);
            if (f == 3599) r.afterMinuteKb = kb;
        }
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.endKb = residentKb();
    r.peakKb = std::max(r.peakKb, r.endKb);
    if (r.afterMinuteKb == 0) r.afterMinuteKb = r.endKb;
    for (const engine::LogEntry& e : rt->log().entries()) {
        r.recoveries += e.text.find("went non-finite") != std::string::npos;
        r.restarts += e.text == "new start";
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 60;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: soak [--minutes M] [--seed S]\n");
            return 2;
        }
    }
    if (!(minutes > 0) || minutes > 24 * 60) {
        std::fprintf(stderr, "soak: --minutes must be above 0 and at most a day\n");
        return 2;
    }
    const long long frames = static_cast<long long>(minutes * 60 * 60);
    bool ok = true;
    long long total = 0, bad = 0;
    for (int bike = 0; bike < 3; ++bike) {
        const BikeResult r = ride(bike, frames, seed);
        total += r.frames;
        bad += r.badFrames;
        const bool grew = r.endKb > r.afterMinuteKb + r.afterMinuteKb / 4;
        ok = ok && r.badFrames == 0 && !grew;
        std::printf(
            "bike %d: %lld frames (%.1f game min) in %.1f s, %lld input actions, top speed %.0f km/h, %lld crashes "
            "(%.0f%% of the time crashed), %lld restarts (%lld from the start line), "
            "%lld non-finite frames, %lld body recoveries, memory %ld KB at start, %ld after 1 min, "
            "%ld peak, %ld at end%s\n",
            bike, r.frames, static_cast<double>(r.frames) / 3600.0, r.seconds, r.actions, r.topSpeed, r.crashes,
            100.0 * static_cast<double>(r.crashedFrames) / static_cast<double>(r.frames), r.restarts, r.panelRestarts,
            r.badFrames, r.recoveries, r.startKb, r.afterMinuteKb, r.peakKb, r.endKb, grew ? " (GREW)" : "");
        std::fflush(stdout);
    }
    std::printf("soak: %lld frames on 3 bikes, %lld non-finite: %s\n", total, bad, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
