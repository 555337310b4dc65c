#include "BikeRig.h"

#include "engine/audio/AudioSystem.h"
#include "kestrelrig/Scripts/BikeAudio.h"

#include "engine/core/Runtime.h"
#include <algorithm>

using engine::AudioSource;

namespace {

const engine::Json kAudio = engine::Json::parse(R"([{"type": "BikeAudio", "fields": {
    "engineStartSound": "engine_start", "gearingSound": "gear_change",
    "IdleRPM": "engine_idle", "highRPM": "engine_high", "skid": "skid"}}])");

struct Audio : rig::Fixture {
    BikeAudio* audio = nullptr;
    void SetUp() override {
        rig::Fixture::SetUp();
        start(rig::bikeScene(kAudio));
        audio = obj("rigid_bike").getComponent<BikeAudio>();
        frames(1);
    }
    // Running one-shots of a clip, over all sources.
    int oneShots(const std::string& clip) const {
        const auto all = rt->system<engine::AudioSystem>().report();
        return static_cast<int>(std::count_if(
            all.begin(), all.end(), [&](const engine::SourceState& s) { return s.oneShot && s.clip == clip; }));
    }
    AudioSource& idle() { return *audio->engineSource; }
    AudioSource& high() { return *audio->highRPMAudio; }
    AudioSource& skid() { return *audio->skidSound; }
};

TEST_F(Audio, StartAddsTwoSourcesBehindTheBikesOwnAndStartsTheLayersOneSecondLater) {
    const auto sources = obj("rigid_bike").getComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(audio->engineSource.get(), sources[0]);
    EXPECT_EQ(audio->highRPMAudio.get(), sources[1]);
    EXPECT_EQ(audio->skidSound.get(), sources[2]);
    EXPECT_TRUE(high().loop);
    EXPECT_EQ(high().clip.name, "engine_high");
    EXPECT_FALSE(skid().loop);
    EXPECT_EQ(skid().clip.name, "skid");
    EXPECT_EQ(oneShots("engine_start"), 1);

    // Starting: no idle clip yet, no high layer; the wait follows game time.
    rt->time().timeScale = 0;
    frames(100);
    EXPECT_FALSE(idle().clip);
    EXPECT_FALSE(high().isPlaying());
    rt->time().timeScale = 1;
    frames(48);
    EXPECT_FALSE(high().isPlaying());
    frames(2);
    EXPECT_EQ(idle().clip.name, "engine_idle");
    EXPECT_TRUE(idle().isPlaying());
    EXPECT_TRUE(high().isPlaying());
}

TEST_F(Audio, LayersFollowTheRevolutionShare) {
    struct Case {
        float rpm, idlePitch, idleVolume, highPitch, highVolume;
    } cases[] = {
        {2000, 1.25f, 0.75f, 0.25f, 0.25f},
        {-2000, 1.25f, 0.75f, 0.25f, 0.25f},  // rolling backwards counts the same
        {0, 1, 1, 0, 0},
        {12000, 2.5f, 0, 1.5f, 1},  // above the top: idle silent, high full
    };
    for (const Case& c : cases) {
        bike->EngineRPM = c.rpm;
        frames(1);
        EXPECT_FLOAT_EQ(idle().pitch, c.idlePitch) << c.rpm;
        EXPECT_FLOAT_EQ(idle().volume(), c.idleVolume) << c.rpm;
        EXPECT_FLOAT_EQ(high().pitch, c.highPitch) << c.rpm;
        EXPECT_FLOAT_EQ(high().volume(), c.highVolume) << c.rpm;
    }
    bike->MaxEngineRPM = 0;  // no range: idles instead of NaN
    frames(1);
    EXPECT_FLOAT_EQ(idle().pitch, 1);
    EXPECT_FLOAT_EQ(high().volume(), 0);
}

TEST_F(Audio, OneGearSoundPerChange) {
    bike->CurrentGear = 2;
    frames(1);
    EXPECT_EQ(oneShots("gear_change"), 1);  // 0 -> 2 at the first frame after start
    frames(15);
    ASSERT_EQ(oneShots("gear_change"), 0);  // the click is over
    bike->CurrentGear = 3;
    frames(1);
    EXPECT_EQ(oneShots("gear_change"), 1);
    EXPECT_EQ(audio->lastGear, 3);
    frames(3);
    EXPECT_EQ(oneShots("gear_change"), 1);  // still the one click, nothing new
}

TEST_F(Audio, SkidSoundStartsAndStopsByItsRules) {
    bike->bikeSpeed = 20;
    setRearStiffness(0.3f);
    frames(1);
    EXPECT_TRUE(audio->isSkidingRear);
    EXPECT_TRUE(skid().isPlaying());

    setRearStiffness(0.5f);  // exactly the threshold is grip
    frames(1);
    EXPECT_FALSE(audio->isSkidingRear);
    EXPECT_FALSE(skid().isPlaying());

    // At exactly 1 km/h no skid starts.
    bike->bikeSpeed = 1;
    setRearStiffness(0.3f);
    front().brakeTorque = 1000;
    frames(1);
    EXPECT_FALSE(audio->isSkidingRear);
    EXPECT_FALSE(audio->isSkidingFront);
    EXPECT_FALSE(skid().isPlaying());

    // Front torque equal to the brake power skids; a rear slide starting on top restarts the sound.
    setRearStiffness(1);
    bike->bikeSpeed = 20;
    frames(1);
    EXPECT_TRUE(audio->isSkidingFront);
    frames(10);
    ASSERT_GT(skid().time(), 0.1f);
    setRearStiffness(0.3f);
    frames(1);
    EXPECT_TRUE(audio->isSkidingRear);
    EXPECT_EQ(skid().time(), 0.0f);
    EXPECT_TRUE(skid().isPlaying());

    // Releasing the front brake stops the shared sound although the rear still slides ...
    front().brakeTorque = 999;
    frames(1);
    EXPECT_FALSE(audio->isSkidingFront);
    EXPECT_TRUE(audio->isSkidingRear);
    EXPECT_FALSE(skid().isPlaying());
    frames(5);
    EXPECT_FALSE(skid().isPlaying());
    // ... until the rear slide ends and starts again.
    setRearStiffness(0.8f);
    frames(1);
    setRearStiffness(0.2f);
    frames(1);
    EXPECT_TRUE(skid().isPlaying());

    // A running skid stops at exactly 1 km/h.
    bike->bikeSpeed = 1;
    frames(1);
    EXPECT_FALSE(audio->isSkidingRear);
    EXPECT_FALSE(skid().isPlaying());
}

// Each frame's restart cuts the start sound of the frame before, so one plays at a time.
TEST_F(Audio, HoldingRRestartsTheStartSoundEveryFrameWithOneRoutineEach) {
    frames(75);  // running, and the first start sound is over
    ASSERT_TRUE(idle().isPlaying());
    ASSERT_EQ(oneShots("engine_start"), 0);
    bike->EngineRPM = 4000;
    in().setKey("R", true);
    frames(3);
    in().setKey("R", false);
    EXPECT_EQ(oneShots("engine_start"), 1);
    EXPECT_FALSE(idle().isPlaying());
    EXPECT_EQ(idle().pitch, 1.0f);  // set after following the revolutions in the same frame

    // One second after each of the three frames the layers start again from the beginning.
    frames(46);
    EXPECT_FALSE(idle().isPlaying());
    int restarts = 0;
    for (int i = 0; i < 6; ++i) {
        frames(1);
        if (idle().isPlaying() && idle().time() == 0 && high().time() == 0) ++restarts;
    }
    EXPECT_EQ(restarts, 3);
    EXPECT_FLOAT_EQ(idle().pitch, 1.5f);
}

}  // namespace
