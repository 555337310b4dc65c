// The wheelie meter on the real ride, headless at the game's 60 frames per second: it counts
// real wheelies only (not the key held with the front wheel kept down, not a riderless bike after
// a loop-over, not a paused game), and the levels are a skill: a rider who holds 2 without
// balancing loses the first lesson, one who balances by tapping F (0.15 s every 0.6 s, as
// players found) wins the first, the middle and the last level, the last only in long wheelies.
#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "app/Runner.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "engine/ui/UiText.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kFps = 60;

struct MeterRide : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    BikeController* bike = nullptr;

    void start(bool levelMode = false, int level = 0) {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        GameConstant::of(*rt).LevelSelection = level;
        rt->system<engine::Store>().setInt("Levelmode", levelMode ? 1 : 0);
        rt->loadSceneNow("GamePlay");
        frames(kFps);  // on its wheels
        bike = GameManager::instance(*rt)->Player[0]->getComponent<BikeController>();
    }
    void SetUp() override { start(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt->frame(1.0f / kFps);
    }
    void key(const char* name, bool down) { rt->system<engine::Input>().setKey(name, down); }
    GameManager& gm() { return *GameManager::instance(*rt); }
    int counter() { return std::stoi(gm().distancetext->text); }
    void rideUpTo(float kmh) {
        key("W", true);
        for (int i = 0; i < 20 * kFps && bike->bikeSpeed < kmh; ++i) frames(1);
        key("W", false);
        ASSERT_GE(bike->bikeSpeed, kmh);
    }
    bool won() const { return rt->log().contains("Bar bar Call Ho raha Ya Win"); }
    bool failed() const { return rt->log().contains("Bar bar Call Ho raha Ya Fail"); }
};

TEST_F(MeterRide, TheKeyHeldWithTheFrontWheelKeptDownCountsNothing) {
    rideUpTo(30);
    key("2", true);
    key("F", true);  // leaning forward all the way keeps the front wheel down
    for (int i = 0; i < 3 * kFps; ++i) {
        frames(1);
        ASSERT_FALSE(bike->isFrontWheelInAir) << "frame " << i;
    }
    EXPECT_EQ(counter(), 0);
    key("2", false);
    key("F", false);
    frames(1);
    EXPECT_EQ(gm().distanceSave, 0);
}

TEST_F(MeterRide, ALoopOverStopsTheCountAtTheCrashAndPaysNothing) {
    rideUpTo(20);
    key("2", true);
    int atCrash = -1;
    for (int i = 0; i < 8 * kFps && atCrash < 0; ++i) {
        frames(1);
        if (bike->crashed) atCrash = i;
    }
    ASSERT_GE(atCrash, 0) << "no loop-over";
    frames(2 * kFps);  // the riderless bike goes on
    EXPECT_EQ(counter(), 0);
    key("2", false);
    frames(1);
    EXPECT_EQ(gm().distanceSave, 0);
    EXPECT_EQ(counter(), 0);
}

TEST_F(MeterRide, APauseDuringAHeldWheelieCountsNothingWhilePaused) {
    rideUpTo(20);
    key("2", true);
    for (int i = 0; i < 3 * kFps && !(bike->isFrontWheelInAir && counter() > 10); ++i) frames(1);
    ASSERT_GT(counter(), 10);
    gm().Pause();
    const int before = counter();
    frames(5 * kFps);
    EXPECT_EQ(counter(), before);
    gm().Resume();
    frames(5);
    EXPECT_GT(counter(), before);
}

// ---- scripted riders ------------------------------------------------------------------------

// Rides to 20 km/h, holds 2 for a wheelie, and lets it go after `holdSeconds` (or when the front
// wheel has come down); brakes back to 25 km/h for the next. With `tapF` it balances by tapping F
// for 0.15 s every 0.6 s. After a crash it holds R until the bike stands again.
struct Script {
    bool tapF = true;
    float holdSeconds = 6;
};

struct Outcome {
    bool won = false, failed = false;
    float seconds = 0;  // of the ride until the end
    int crashes = 0;
};

Outcome ride(MeterRide& t, const Script& s, float limitSeconds = 200) {
    enum class Phase { SpeedUp, Wheelie, SlowDown, Restart } phase = Phase::SpeedUp;
    Outcome o;
    int inPhase = 0;
    const auto enter = [&](Phase p) {
        phase = p;
        inPhase = 0;
        for (const char* k : {"W", "S", "2", "F", "R"}) t.key(k, false);
    };
    int frame = 0;
    for (; static_cast<float>(frame) < limitSeconds * kFps && !t.won() && !t.failed(); ++frame, ++inPhase) {
        const BikeController& b = *t.bike;
        if (b.crashed && phase != Phase::Restart) {
            ++o.crashes;
            enter(Phase::Restart);
        }
        switch (phase) {
        case Phase::Restart:
            t.key("R", inPhase > kFps);  // a second to see the crash
            if (!b.crashed && inPhase > kFps) enter(Phase::SpeedUp);
            break;
        case Phase::SpeedUp:
            t.key("W", true);
            if (b.bikeSpeed >= 20) enter(Phase::Wheelie);
            break;
        case Phase::Wheelie: {
            t.key("2", true);
            const float sec = static_cast<float>(inPhase) / kFps;
            t.key("F", s.tapF && std::fmod(sec, 0.6f) < 0.15f);
            const bool down = sec > 1.5f && !b.isFrontWheelInAir;
            if (sec >= s.holdSeconds || down) enter(Phase::SlowDown);
            break;
        }
        case Phase::SlowDown:
            t.key("S", b.bikeSpeed > 25);
            if (b.bikeSpeed <= 25 && inPhase > kFps / 2) enter(Phase::SpeedUp);
            break;
        }
        t.frames(1);
    }
    o.won = t.won();
    o.failed = t.failed();
    o.seconds = static_cast<float>(frame) / kFps;
    return o;
}

TEST_F(MeterRide, ARiderWhoHoldsTwoWithoutBalancingFailsTheFirstLesson) {
    start(true, 0);
    const Outcome o = ride(*this, {false, 30});
    std::printf("holding 2: %s after %.1f s, %d crashes\n", o.won ? "won" : "failed", o.seconds, o.crashes);
    EXPECT_TRUE(o.failed);
    EXPECT_GE(o.crashes, 1);
}

TEST_F(MeterRide, ARiderWhoBalancesByTappingFWinsTheFirstTheMiddleAndTheLastLevel) {
    for (const int level : {0, 9, 19}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        start(true, level);
        const float target = gm().LevelArray[static_cast<size_t>(level)],
                    countdown = gm().TimeArray[static_cast<size_t>(level)];
        const Outcome o = ride(*this, {true, 6});
        std::printf("level %d (%.0f in %.0f s): %s after %.1f s, %d crashes\n", level, target, countdown,
                    o.won ? "won" : "failed", o.seconds, o.crashes);
        EXPECT_TRUE(o.won);
    }
    // The last level asks for long wheelies: the same rider letting go after a second loses it.
    start(true, 19);
    const Outcome o = ride(*this, {true, 1});
    std::printf("level 19 in one-second wheelies: %s after %.1f s\n", o.won ? "won" : "failed", o.seconds);
    EXPECT_TRUE(o.failed);
}

}  // namespace
