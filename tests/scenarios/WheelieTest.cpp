// The wheelie as a skill, on every bike: the nose rises over a second or more, holding the
// wheelie key without leaning loops the bike over within a few seconds, and a rider who leans
// forward when the nose climbs and sits up when it drops holds the wheelie for ten seconds.
// Frames run at 50 per second so that every frame is exactly one physics step.
#include "Scripts/GameConstant.h"
#include "app/Runner.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPerSecond = 50;

struct Wheelie : ::testing::TestWithParam<int> {
    std::unique_ptr<engine::Runtime> rt;
    BikeController* bike = nullptr;

    // A fresh ride on the parameter's bike, settled on its wheels. Called once per case, under
    // ASSERT_NO_FATAL_FAILURE: a failed assertion here ends the test, not just this function.
    void start() {
        bike = nullptr;
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        GameConstant::of(*rt).Bikeselection = GetParam();
        rt->loadSceneNow("GamePlay");
        frames(2 * kPerSecond);  // settled on its wheels
        engine::SceneObject* o = rt->find("rigid_bike");
        ASSERT_NE(o, nullptr);
        bike = o->getComponent<BikeController>();
        ASSERT_NE(bike, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt->frame(engine::Time::kFixedDeltaTime);
    }
    void key(const char* name, bool down) { rt->system<engine::Input>().setKey(name, down); }
    float noseUp() const {
        const float p = bike->transform().localEulerAngles().x;
        return p > 180 ? 360 - p : -p;
    }
    // W held until the bike goes this fast, then W let go for the wheelie key to take over.
    void rideUpTo(float kmh) {
        if (kmh <= 0) return;
        key("W", true);
        for (int i = 0; i < 20 * kPerSecond && bike->bikeSpeed < kmh; ++i) frames(1);
        key("W", false);
        ASSERT_GE(bike->bikeSpeed, kmh);
    }
};

// Seconds from the press of the wheelie key until the nose is 30 degrees up, and until the bike
// has looped over (crashed); -1 when it did not within 10 s.
struct Loop {
    float rise = -1, crash = -1, highest = 0;
};

Loop holdWheelieKey(Wheelie& t) {
    Loop l;
    t.key("2", true);
    for (int i = 1; i <= 10 * kPerSecond && l.crash < 0; ++i) {
        t.frames(1);
        const float s = static_cast<float>(i) / kPerSecond;
        if (l.rise < 0 && t.noseUp() >= 30) l.rise = s;
        l.highest = std::max(l.highest, t.noseUp());
        if (t.bike->crashed) l.crash = s;
    }
    return l;
}

TEST_P(Wheelie, KeyAloneRaisesTheNoseOverASecondAndLoopsTheBikeWithinAFewSeconds) {
    for (const float kmh : {0.0f, 15.0f, 30.0f, 40.0f}) {
        SCOPED_TRACE(std::to_string(kmh) + " km/h");
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(rideUpTo(kmh));
        const Loop l = holdWheelieKey(*this);
        std::printf("bike %d from %.0f km/h: nose 30 deg up after %.2f s, looped after %.2f s, highest %.1f\n",
                    GetParam(), kmh, l.rise, l.crash, l.highest);
        EXPECT_GE(l.rise, 1.0f) << kmh << " km/h";
        EXPECT_GT(l.crash, 0) << kmh << " km/h";
        EXPECT_LE(l.crash, 5.0f) << kmh << " km/h";
    }
}

// The rider leans forward once the nose is above `leanAbove` degrees and sits up once it is below
// `sitUpBelow`; returns the seconds the front wheel stayed up without a crash (at most `limit`).
float balance(Wheelie& t, float leanAbove, float sitUpBelow, float limit) {
    t.key("2", true);
    bool leaning = false;
    int inAir = 0, longest = 0;
    for (int i = 0, steps = static_cast<int>(limit * kPerSecond); i < steps; ++i) {
        const float nose = t.noseUp();
        if (nose > leanAbove) leaning = true;
        if (nose < sitUpBelow) leaning = false;
        t.key("F", leaning);
        t.frames(1);
        if (t.bike->crashed) break;
        inAir = t.bike->isFrontWheelInAir ? inAir + 1 : 0;
        longest = std::max(longest, inAir);
    }
    t.key("F", false);
    t.key("2", false);
    return static_cast<float>(longest) / kPerSecond;
}

TEST_P(Wheelie, ALeaningRiderHoldsItForTenSecondsAtTypicalSpeeds) {
    for (const float kmh : {0.0f, 25.0f}) {
        SCOPED_TRACE(std::to_string(kmh) + " km/h");
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(rideUpTo(kmh));
        const float held = balance(*this, 25, 12, 12);
        std::printf("bike %d from %.0f km/h: held %.2f s\n", GetParam(), kmh, held);
        EXPECT_GE(held, 10.0f) << kmh << " km/h";
        EXPECT_FALSE(bike->crashed) << kmh << " km/h";
    }
}

std::string bikeName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Sport", "Chopper", "Motard"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryBike, Wheelie, ::testing::Values(0, 1, 2), bikeName);

}  // namespace
