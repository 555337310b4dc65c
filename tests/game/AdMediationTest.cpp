// The ad mediation stand-in: seeded loads and failures, events on the main thread in the next
// frame, the shown advertisement as an overlay that pointers hit and that pauses the audio.
#include "app/Runner.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/services/AdMediationHost.h"
#include "engine/services/AdSettings.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;

namespace {

// Each test gets a fresh runtime and drives it by hand at 60 frames a second, so delays are
// counted in frames, not wall time. Raised events are kept as text lines in order of arrival, and
// the helpers below search that list.
struct AdFixture : ::testing::Test {
    std::unique_ptr<Runtime> rt;
    std::vector<std::string> events;

    AdMediation& ads() { return AdMediationHost::ads(*rt); }
    void SetUp() override {
        // No scene: nothing of the game asks for advertisements behind the test's back.
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    }
    // Configures first and initialises last, with the handlers subscribed in between so that the
    // initialisation event is recorded too. A second call on the same fixture would subscribe
    // again and record each event twice; tests that change settings later call configure directly.
    void start(AdSettings s) {
        s.initDelaySeconds = 0;
        ads().configure(s);
        // Relies on the event values running from 0 to kAdEventCount - 1 without gaps.
        for (int e = 0; e < kAdEventCount; ++e)
            ads().subscribe(static_cast<AdEvent>(e), [this](const AdEventArgs& a) {
                std::string line = adEventName(a.event);
                // A non-zero error code is appended after a space, giving for example
                // "InterstitialOnAdLoadFailed 600"; without an error the line is the bare event
                // name.
                if (a.error.code) line.append(" ").append(std::to_string(a.error.code));
                events.push_back(line);
            });
        ads().init(s.appKey, {AdUnit::RewardedVideo, AdUnit::Interstitial, AdUnit::Banner});
        seconds(0.05f);
    }
    // Rounds to whole frames: 0.05 s gives 3.5, cut to 3 frames, and 0.6 s gives 36. Three frames
    // leave room for an action, its update and the event that follows a frame later.
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) rt->frame(1.0f / 60);
    }
    // Compares whole lines, so a failure is found only when its code is part of the text asked
    // for.
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    int count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
    SceneObject* overlay() { return rt->findPath("AdMediation/AdOverlay"); }
};

TEST_F(AdFixture, LoadsFailAsScriptedThenFillAndEventsArriveInTheNextFrame) {
    AdSettings s;
    s.failuresInARow = 2;
    s.loadDelaySeconds = 0.5f;
    start(s);
    ASSERT_TRUE(has("SdkInitializationCompleted"));

    ads().loadInterstitial();
    // 36 frames outlast the 30-frame load delay and the extra frame its event needs.
    seconds(0.6f);
    EXPECT_EQ(count("InterstitialOnAdLoadFailed 600"), 1);
    EXPECT_FALSE(ads().isInterstitialReady());
    ads().loadInterstitial();
    ads().loadInterstitial();  // a load under way makes another request a no-op
    seconds(0.6f);
    EXPECT_EQ(count("InterstitialOnAdLoadFailed 600"), 2);

    // The two scripted failures are used up, so this third load fills.
    ads().loadInterstitial();
    // One frame short of the 0.5 s delay, which is 30 frames at this rate.
    for (int i = 0; i < 29; ++i) rt->frame(1.0f / 60);
    const size_t before = events.size();
    rt->frame(1.0f / 60);  // the load finishes in this frame's update ...
    EXPECT_TRUE(ads().isInterstitialReady());
    // Readiness can be polled one frame before the event is raised, so code that polls and code
    // that listens see the same load at different times.
    EXPECT_EQ(events.size(), before);
    rt->frame(1.0f / 60);  // ... and its event is raised at the start of the next
    EXPECT_EQ(events.back(), "InterstitialOnAdReady");
}

TEST_F(AdFixture, SameSeedSameFills) {
    // Returns one digit per load, 1 for a fill and 0 for a miss. Configuring again with the same
    // seed has to restart the random sequence, or the second run with seed 7 would differ from the
    // first.
    auto fills = [this](uint32_t seed) {
        AdSettings s;
        s.seed = seed;
        s.fillRate = 0.5f;
        s.loadDelaySeconds = 0;
        // Without this, the pacing after the first shown advertisement would make later fills read
        // as not ready.
        s.interstitialPacingSeconds = 0;
        events.clear();
        ads().configure(s);
        std::string out;
        for (int i = 0; i < 16; ++i) {
            ads().loadInterstitial();
            seconds(0.05f);
            out += ads().isInterstitialReady() ? '1' : '0';
            // A ready interstitial is used up before the next round; left in place it would stay
            // ready and hide the result of the next load.
            if (ads().isInterstitialReady()) {
                ads().showInterstitial();
                // The show call takes effect in a later frame, so there is nothing to close until
                // frames have run.
                seconds(0.05f);
                ads().closeShownAd();
            }
        }
        return out;
    };
    start({});
    const std::string a = fills(7);
    EXPECT_EQ(a, fills(7));
    // Both outcomes must occur in the 16 loads; otherwise the equality above could hold for a
    // constant result.
    EXPECT_NE(a.find('0'), std::string::npos);
    EXPECT_NE(a.find('1'), std::string::npos);
    // Drops the failures recorded during the runs above, so the check below can be met only by the
    // load with no fill.
    events.clear();
    AdSettings none;
    none.fillRate = 0;
    none.loadDelaySeconds = 0;
    none.interstitialPacingSeconds = 0;
    ads().configure(none);
    ads().loadInterstitial();
    seconds(0.05f);
    EXPECT_TRUE(has("InterstitialOnAdLoadFailed 509"));
}

TEST_F(AdFixture, ShownInterstitialCoversTheScreenPausesAudioAndClosesOnItsButton) {
    AdSettings s;
    s.loadDelaySeconds = 0;
    s.adSeconds = 5;
    start(s);
    ads().showInterstitial();  // nothing ready
    seconds(0.05f);
    EXPECT_TRUE(has("InterstitialOnAdShowFailed 520"));
    EXPECT_FALSE(overlay()->activeSelf());

    ads().loadInterstitial();
    seconds(0.05f);
    // Set before the show call, so the hold is in force from the moment the advertisement opens.
    ads().setPauseGame(true);
    ads().showInterstitial();
    // About 1.1 s of the 5 s pass, leaving roughly 3.9 s, which the countdown shows as 4. It keeps
    // counting although the game's time scale is 0, so it does not run on game time.
    seconds(1.1f);
    ASSERT_TRUE(overlay()->activeSelf());
    EXPECT_TRUE(rt->system<engine::AudioSystem>().held());
    EXPECT_EQ(rt->system<engine::AudioSystem>().outputGain(), 0);
    EXPECT_EQ(rt->time().scale(), 0);
    EXPECT_EQ(rt->findPath("AdMediation/AdOverlay/AdCountdown")->getComponent<UiText>()->text, "Closes in 4 s");
    const Rect full = rt->findPath("AdMediation/AdOverlay/AdBackdrop")->getComponent<UiRect>()->screenRect();
    // The backdrop must match the 1280 by 720 screen the runtime was made with, so that no pointer
    // gets past it.
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 720);
    EXPECT_TRUE(has("InterstitialOnAdOpened"));
    EXPECT_TRUE(has("InterstitialOnAdShowSucceeded"));
    EXPECT_TRUE(has("ImpressionDataReady"));
    EXPECT_TRUE(rt->system<engine::Gui>().hidden());

    // A real pointer press and release on the close button.
    const Rect r = rt->findPath("AdMediation/AdOverlay/AdClose")->getComponent<UiRect>()->screenRect();
    rt->system<engine::Input>().setMousePosition({r.x + r.width / 2, r.y + r.height / 2});
    rt->system<engine::Input>().setMouseButton(0, true);
    // A frame runs with the button down before the release, so that press and release are seen as
    // two separate changes.
    rt->frame(1.0f / 60);
    rt->system<engine::Input>().setMouseButton(0, false);
    seconds(0.05f);
    // Only about 1.2 s of the 5 s have passed, so the button and not the timer closed the
    // advertisement.
    EXPECT_FALSE(rt->findPath("AdMediation/AdOverlay/AdClose")->activeSelf());
    EXPECT_FALSE(rt->system<engine::AudioSystem>().held());
    EXPECT_EQ(rt->time().scale(), 1);
    EXPECT_TRUE(has("InterstitialOnAdClosed"));
    EXPECT_FALSE(rt->system<engine::Gui>().hidden());
    seconds(0.6f);  // the clear backdrop that took the pointer just after the close goes too
    EXPECT_FALSE(overlay()->activeSelf());
}

// The pause-game option holds the game whatever the screens write meanwhile, and gives back
// what they asked for last; keys do not reach the game until the ad is gone.
TEST_F(AdFixture, AHeldGameKeepsWhatTheScreensAskedForAndSeesNoKeys) {
    AdSettings s;
    s.loadDelaySeconds = 0;
    s.adSeconds = 1;
    start(s);
    ads().setPauseGame(true);
    ads().loadInterstitial();
    seconds(0.05f);
    rt->time().timeScale = 0;  // a menu left at 0 ...
    ads().showInterstitial();
    seconds(0.1f);
    ASSERT_TRUE(ads().showing());
    // timeScale is what the game asks for, while scale() is what is in force; this write must be
    // remembered without starting the clock under the advertisement.
    rt->time().timeScale = 1;  // ... and the ride that starts under the ad asks for 1
    Input& in = rt->system<Input>();
    in.setKey("W", true);
    in.setKey("Escape", true);
    rt->frame(1.0f / 60);
    // Sampled after the write of 1 has been through a frame, so a leak of that value would show as
    // movement during the next half second.
    const double clock = rt->time().time;
    const int64_t steps = rt->time().physicsSteps;
    EXPECT_FALSE(in.getKey("W"));
    EXPECT_FALSE(in.getKeyDown("Escape"));
    EXPECT_EQ(in.getAxis("Vertical"), 0);
    // Escape goes down and up entirely under the advertisement, so no press of it may surface
    // afterwards. W stays down for the opposite check.
    in.setKey("Escape", false);
    seconds(0.5f);
    EXPECT_EQ(rt->time().time, clock);
    EXPECT_EQ(rt->time().physicsSteps, steps);
    // The bound of 60 frames stops the loop if the advertisement fails to close; 37 of its roughly
    // 60 frames have already run.
    for (int i = 0; i < 60 && ads().showing(); ++i) rt->frame(1.0f / 60);
    ASSERT_FALSE(ads().showing());
    rt->frame(1.0f / 60);
    EXPECT_EQ(rt->time().timeScale, 1);
    EXPECT_GT(rt->time().time, clock);
    EXPECT_TRUE(in.getKey("W")) << "a key still held reads held once the ad is gone";
    EXPECT_LT(in.getAxis("Vertical"), 0.1f) << "its axis starts from rest";
    EXPECT_FALSE(in.getKeyDown("Escape"));
}

TEST_F(AdFixture, InterstitialsArePacedByTheSetting) {
    AdSettings s;
    s.loadDelaySeconds = 0;
    s.adSeconds = 0.5f;
    s.interstitialPacingSeconds = 3;
    start(s);
    ads().loadInterstitial();
    seconds(0.05f);
    ASSERT_TRUE(ads().isInterstitialReady()) << "the first may show at once";
    ads().showInterstitial();
    // The advertisement closes by itself after about 0.5 s, so about 0.5 s of the 3 s pacing is
    // already over when the second begins.
    seconds(1);
    ASSERT_FALSE(ads().showing());
    ads().loadInterstitial();
    seconds(0.5f);
    EXPECT_FALSE(ads().isInterstitialReady()) << "loaded, but paced";
    ads().showInterstitial();
    seconds(0.05f);
    EXPECT_FALSE(ads().showing());
    // The refused show leaves the loaded advertisement in place: it becomes ready below without
    // another load call.
    EXPECT_TRUE(has("InterstitialOnAdShowFailed 526"));
    // Brings the time since the close to about 3.6 s, past the 3 s pacing.
    seconds(2.6f);
    EXPECT_TRUE(ads().isInterstitialReady()) << "3 s after the close";
    // Pins the default pacing, which this test overrides.
    EXPECT_EQ(AdSettings{}.interstitialPacingSeconds, 150);
}

TEST_F(AdFixture, AGamePausedRightAfterTheShowCallStaysPausedWhenTheAdCloses) {
    AdSettings s;
    s.loadDelaySeconds = 0;
    start(s);
    ads().setPauseGame(true);
    ads().loadInterstitial();
    seconds(0.05f);
    ads().showInterstitial();
    EXPECT_FALSE(ads().showing());  // it opens in the next frame, after the caller's own steps
    rt->time().timeScale = 0;       // the ride's pause, in the same frame as the show call
    seconds(0.1f);
    ASSERT_TRUE(ads().showing());
    ads().closeShownAd();
    // Checked with no frame in between, so closing must hand back the value at once. The 0 was
    // written after the show call but before the opening; a value saved during the call would
    // wrongly resume the ride.
    EXPECT_EQ(rt->time().timeScale, 0);
}

TEST_F(AdFixture, AudioSwitchedOffStaysOffAfterTheAd) {
    AdSettings s;
    s.loadDelaySeconds = 0;
    s.adSeconds = 0.5f;
    start(s);
    // The game's own audio switch is separate from the hold an advertisement places, so lifting
    // the hold must not turn the switch back on.
    rt->system<engine::AudioSystem>().setPaused(true);
    ads().loadInterstitial();
    seconds(0.05f);
    ads().showInterstitial();
    seconds(1);
    EXPECT_FALSE(ads().showing());
    EXPECT_TRUE(rt->system<engine::AudioSystem>().paused());
}

TEST_F(AdFixture, RewardedVideoRewardsOnlyWhenWatchedToTheEnd) {
    AdSettings s;
    s.loadDelaySeconds = 0.1f;
    s.adSeconds = 1;
    start(s);
    // No load call is needed: rewarded videos load by themselves once initialised, here within the
    // 0.1 s delay.
    seconds(0.2f);
    ASSERT_TRUE(ads().isRewardedVideoAvailable());
    ads().showRewardedVideo();
    seconds(1.2f);
    EXPECT_EQ(count("RewardedVideoOnAdRewarded"), 1);
    EXPECT_EQ(count("RewardedVideoOnAdClosed"), 1);

    seconds(0.2f);  // it loads the next by itself
    ASSERT_TRUE(ads().isRewardedVideoAvailable());
    ads().showRewardedVideo();
    seconds(0.2f);
    // Closed after about 0.2 s of the 1 s video, so the closed count rises to 2 while the rewarded
    // count stays at 1.
    rt->system<engine::UiSystem>().click(*rt->findPath("AdMediation/AdOverlay/AdClose"));
    seconds(0.1f);
    EXPECT_EQ(count("RewardedVideoOnAdRewarded"), 1);
    EXPECT_EQ(count("RewardedVideoOnAdClosed"), 2);
}

TEST_F(AdFixture, HandlerOfAGoneOwnerIsNotCalled) {
    start({});
    int calls = 0;
    {
        // The token dies at the end of this block, so the subscription must not keep it alive. The
        // handler stays registered but may not run, since its captures could be gone with the
        // owner.
        auto owner = std::make_shared<LifeToken>();
        ads().subscribe(
            AdEvent::InterstitialOnAdLoadFailed, [&calls](const AdEventArgs&) { ++calls; }, owner);
    }
    AdSettings none;
    none.fillRate = 0;
    none.loadDelaySeconds = 0;
    ads().configure(none);
    ads().loadInterstitial();
    seconds(0.1f);
    // Proves that the event was raised; without it, zero calls would say nothing.
    EXPECT_TRUE(has("InterstitialOnAdLoadFailed 509"));
    EXPECT_EQ(calls, 0);
}

TEST(AdSettingsFile, ReadsValuesAndRefusesBadOnesNamingTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "wheelie_ad_settings";
    std::filesystem::create_directories(dir);
    // Each call replaces the file's content. The temporary stream is closed at the end of its
    // statement, so the text is on disk before the path is returned for reading.
    auto write = [&](const std::string& text) {
        std::ofstream(dir / "ads.json") << text;
        return dir / "ads.json";
    };
    const AdSettings s = loadAdSettings(write(
        R"({"seed": 9, "fillRate": 0.25, "failuresInARow": 2, "adSeconds": 3, "interstitialPacingSeconds": 60})"));
    EXPECT_FLOAT_EQ(s.interstitialPacingSeconds, 60);
    EXPECT_EQ(s.seed, 9u);
    EXPECT_FLOAT_EQ(s.fillRate, 0.25f);
    EXPECT_EQ(s.failuresInARow, 2);
    EXPECT_FLOAT_EQ(s.adSeconds, 3);
    // A key absent from the file keeps its default.
    EXPECT_FLOAT_EQ(s.loadDelaySeconds, AdSettings{}.loadDelaySeconds);
    // Covers values out of range, a wrong type, a root that is not an object, and text cut short.
    for (const char* bad : {R"({"fillRate": 1.5})", R"({"failuresInARow": -1})", R"({"interstitialPacingSeconds": -1})",
                            R"({"seed": "x"})", "[1]", "{"}) {
        try {
            loadAdSettings(write(bad));
            // Reached only when the bad text was accepted without an exception.
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("ads.json"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
