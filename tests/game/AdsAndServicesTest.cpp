// Start-up of the ad mediation SDK and the handling of its events in the main menu, and the app
// services check that completes on a worker thread.
#include "AdEventListener.h"
#include "AdMediationBootstrap.h"
#include "GameFixture.h"
#include "Scripts/AppServicesBootstrap.h"
#include "Scripts/MainMenu.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"
#include "scenarios/RunHelpers.h"

#include "engine/core/Runtime.h"
#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct AdsFixture : GameFixture {
    engine::AdMediation& ads() { return engine::AdMediationHost::ads(*rt); }
    // The main menu with the stand-in set up before the bootstrap starts it.
    void open(engine::AdSettings s) {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        if (s.appKey.empty()) s.appKey = "0a1b2c3d4";
        ads().configure(s);
        rt->loadSceneNow("MainMenu");
    }
    // Seconds of real time at which each frame ended, once the condition first held.
    double runUntil(const std::function<bool()>& done, double limit = 20) {
        while (rt->time().unscaledTime < limit) {
            frames(1);
            if (done()) return rt->time().unscaledTime;
        }
        ADD_FAILURE() << "timed out";
        return -1;
    }
    std::vector<double> requestTimes, failureTimes;
    void record(double until) {
        int requests = ads().interstitialLoadRequests();
        size_t seen = 0;
        while (rt->time().unscaledTime < until) {
            frames(1);
            if (ads().interstitialLoadRequests() != requests) requestTimes.push_back(rt->time().unscaledTime);
            requests = ads().interstitialLoadRequests();
            const auto& log = rt->log().entries();
            for (; seen < log.size(); ++seen)
                if (log[seen].text.rfind("InterstitialOnAdLoadFailed", 0) == 0)
                    failureTimes.push_back(rt->time().unscaledTime);
        }
    }
};

TEST_F(AdsFixture, InitialisesWithTheSettingsKeyAndTheUnitsInOrderThenAsksForAnInterstitial) {
    engine::AdSettings s;
    s.initDelaySeconds = 0.1f;
    open(s);
    EXPECT_EQ(ads().appKey(), "0a1b2c3d4");
    EXPECT_EQ(ads().units(), (std::vector<engine::AdUnit>{engine::AdUnit::RewardedVideo, engine::AdUnit::Interstitial,
                                                          engine::AdUnit::Banner}));
    runUntil([&] { return ads().initialized(); });
    frames(2);
    EXPECT_TRUE(ads().pauseGame());
    EXPECT_EQ(ads().interstitialLoadRequests(), 1);
    EXPECT_TRUE(rt->log().contains("SdkInitializationCompletedEvent: ad mediation initialised"));
}

// The start-up completes after the menu that started it is gone: the option is set all the same.
TEST_F(AdsFixture, TheMenuLeftBeforeTheStartUpCompletesStillSetsThePauseGameOption) {
    engine::AdSettings s;
    s.initDelaySeconds = 0.5f;
    open(s);
    frames(3);
    rt->loadSceneNow("LevelSelection");
    runUntil([&] { return ads().initialized(); });
    frames(2);
    EXPECT_TRUE(ads().pauseGame());
    EXPECT_EQ(ads().interstitialLoadRequests(), 1) << "the start-up handler asked for the first interstitial";
    EXPECT_TRUE(rt->log().contains("SdkInitializationCompletedEvent: ad mediation initialised"));
}

TEST_F(AdsFixture, AKeyThatIsNoKeyLeavesAdvertisingOff) {
    for (const char* key : {"85460DCD5", "1234", "0a1b2c3d4e", "0a1b2c3dz"}) {
        engine::AdSettings s;
        s.appKey = key;
        open(s);
        frames(60);
        EXPECT_FALSE(ads().initialized()) << key;
        EXPECT_TRUE(std::any_of(rt->log().entries().begin(), rt->log().entries().end(), [](const engine::LogEntry& e) {
            return e.level == engine::LogLevel::Error && e.text.find("appKey") != std::string::npos;
        })) << key;
    }
}

TEST_F(AdsFixture, EachLoadFailureGivesOneReloadThreeSecondsLater) {
    engine::AdSettings s;
    s.initDelaySeconds = 0.1f;
    s.loadDelaySeconds = 0.5f;
    s.failuresInARow = 2;
    open(s);
    // Back to the menu twice: the listener's copies must not handle the events again.
    frames(2);
    rt->loadScene("MainMenu");
    frames(2);
    rt->loadScene("MainMenu");
    record(12);
    ASSERT_EQ(failureTimes.size(), 2u);
    ASSERT_EQ(requestTimes.size(), 3u) << "the first load and one reload per failure";
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(requestTimes[i + 1] - failureTimes[i], 3.0, 0.05) << i;
    EXPECT_TRUE(ads().isInterstitialReady());
}

TEST_F(AdsFixture, ClosingAShownInterstitialAsksForTheNextThreeSecondsLater) {
    engine::AdSettings s;
    s.initDelaySeconds = 0.1f;
    s.loadDelaySeconds = 0.2f;
    open(s);
    runUntil([&] { return ads().isInterstitialReady(); });
    component<MainMenu>("MainMenu").Qiutgame_panel();  // shows the ready interstitial
    frames(1);
    ASSERT_TRUE(ads().showing());
    frames(2);
    const int before = ads().interstitialLoadRequests();
    ads().closeShownAd();
    const double closedAt = rt->time().unscaledTime;
    const double next = runUntil([&] { return ads().interstitialLoadRequests() > before; });
    EXPECT_NEAR(next - closedAt, 3.0, 0.05);
}

TEST_F(AdsFixture, TheRewardedOfferPaysAtOnceWhenAVideoIsThereAndNothingOtherwise) {
    for (float fill : {1.0f, 0.0f}) {
        SCOPED_TRACE(fill);
        engine::AdSettings s;
        s.initDelaySeconds = 0.1f;
        s.loadDelaySeconds = 0.2f;
        s.fillRate = fill;
        s.adSeconds = 1;
        open(s);
        frames(60);
        EXPECT_EQ(ads().isRewardedVideoAvailable(), fill > 0);
        auto& menu = component<MainMenu>("MainMenu");
        menu.Main_tO_Garage();
        menu.CoinsReward_panel1();
        frames(1);
        menu.GetReward1();
        EXPECT_EQ(rt->system<engine::Store>().getInt("PlayerCoins"), fill > 0 ? 1000 : 500);
        frames(150);  // the video runs to its end and the SDK reports the reward
        EXPECT_EQ(rt->system<engine::Store>().getInt("PlayerCoins"), fill > 0 ? 1000 : 500)
            << "the SDK's reward event pays nothing";
        if (fill > 0) {
            EXPECT_TRUE(rt->findPath("Canvas/Garage")->activeSelf());
            EXPECT_FALSE(rt->findPath("Canvas/CoinsPanel1")->activeSelf());
        }
    }
}

TEST_F(AdsFixture, ThePausedStateIsLoggedAndPassedOn) {
    open({});
    frames(2);
    for (bool paused : {true, false}) {
        rt->setApplicationPaused(paused);
        EXPECT_EQ(ads().applicationPaused(), paused);
        // The log keeps older entries, but the two texts differ, so the second pass cannot be
        // satisfied by the first one's line.
        EXPECT_TRUE(rt->log().contains(std::string("OnApplicationPause: ") + (paused ? "true" : "false")));
    }
}

TEST(AppServices, TheCheckCompletesOnAWorkerThreadWithTheSettingsStatus) {
    for (auto status : {engine::DependencyStatus::Available, engine::DependencyStatus::UnavailableMissing}) {
        engine::AppServicesSettings s;
        s.dependencyStatus = status;
        s.checkDelay = std::chrono::milliseconds(50);
        engine::Log log;
        engine::AppServices sdk(s);
        // Written on the worker thread and read on the main one, hence atomic.
        std::atomic<bool> offMain = false;
        const auto main = std::this_thread::get_id();
        // The callback holds sdk, log and offMain by reference, so they must live until it has
        // run; only the main thread's id is copied.
        sdk.checkAndFixDependenciesAsync([&, main](engine::DependencyStatus st) {
            offMain = std::this_thread::get_id() != main;
            AppServicesBootstrap::dependenciesChecked(st, sdk, log);
        });
        // The main thread goes on logging while the check runs.
        for (int i = 0; i < 200; ++i) log.info("frame");
        // Holds as long as the 200 log calls take less than the 50 ms delay.
        EXPECT_FALSE(sdk.initialised()) << "the check took its delay";
        // Nothing the callback writes may be judged before this returns.
        sdk.waitForChecks();
        EXPECT_TRUE(offMain);
        EXPECT_EQ(sdk.initialised(), status == engine::DependencyStatus::Available);
        EXPECT_EQ(log.contains("Could not resolve all app services dependencies: UnavailableMissing"),
                  status == engine::DependencyStatus::UnavailableMissing);
    }
}

TEST(AppServices, SettingsFileGivesTheStatusAndRefusesNonsense) {
    TempDir dir;
    dir.write("ok.json", R"({"appServices": {"dependencyStatus": "UnavailableDisabled", "checkDelayMs": 5}})");
    const auto ok = engine::AppServicesSettings::fromFile(dir / "ok.json");
    EXPECT_EQ(ok.dependencyStatus, engine::DependencyStatus::UnavailableDisabled);
    EXPECT_EQ(ok.checkDelay.count(), 5);
    // Each text is paired with the words its error message must contain, so that a reader learns
    // which setting is at fault.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"appServices": {"dependencyStatus": "Fine"}})", "dependencyStatus"},
        {R"({"appServices": {"checkDelayMs": -1}})", "checkDelayMs"},
        {R"({"appServices": 3})", "appServices"},
        {"{not json", "not JSON"},
    };
    for (const auto& [text, what] : bad) {
        dir.write("bad.json", text);
        try {
            engine::AppServicesSettings::fromFile(dir / "bad.json");
            // Reached only if the file was accepted.
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
    }
}

// The scene that started a slow check goes away before the check ends: the completion still
// only logs, into a log that is still there, and nothing it touches has been freed.
// Leaving the scene does not wait for a check still running: the frame goes on at once, and
// the check's result, when it comes, is dropped.
TEST_F(AdsFixture, ASlowCheckOutlivingItsSceneNeitherBlocksNorReports) {
    TempDir dir;
    dir.write("slow.json", R"({"appServices": {"dependencyStatus": "UnavailableUpdating", "checkDelayMs": 1200}})");
    const engine::Json scene = {
        {"objects",
         {{{"name", "Services"},
           {"components",
            {{{"type", "AppServicesBootstrap"}, {"fields", {{"settingsFile", (dir / "slow.json").string()}}}}}}}}}};
    dir.write("Slow.scene.json", scene.dump());
    rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->loadSceneNow((dir / "Slow.scene.json").string());
    frames(1);
    const auto left = std::chrono::steady_clock::now();
    rt->loadSceneNow("LevelSelection");
    frames(1);
    const bool returnedBeforeTheCheck = std::chrono::steady_clock::now() - left < std::chrono::milliseconds(600);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    frames(1);
    EXPECT_FALSE(rt->log().contains("Could not resolve all app services dependencies: UnavailableUpdating"));
    // The runtime (and its log) may go while a check is still out.
    rt->loadSceneNow((dir / "Slow.scene.json").string());
    rt.reset();
    EXPECT_TRUE(returnedBeforeTheCheck);
}

}  // namespace
