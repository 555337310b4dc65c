// Every place the game shows an interstitial, with the ad closing by itself, by its button and by
// the back key (Escape, which reaches the ad and not the game):
// while it is up the game stands still and nothing under it is clicked or keyed; after it the
// game is as it would have been, the ride runs and W moves the bike, and no countdown time was
// lost.
#include "game/GameFixture.h"

#include "Scripts/GameManager.h"
#include "Scripts/MainMenu.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"
#include "engine/ui/UiSystem.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <stdexcept>

namespace {

enum class Close { ByItself, ByButton, ByBackKey };

const char* const kShopButton = "HUD/Wallet/CoinsPanel/ShopButton";

struct AdCallSites : GameFixture, ::testing::WithParamInterface<Close> {
    static constexpr float kAdSeconds = 2;

    engine::AdMediation& ads() { return engine::AdMediationHost::ads(*rt); }
    GameManager& gm() { return *GameManager::instance(*rt); }
    engine::SceneObject& obj(const std::string& nameOrPath) {
        engine::SceneObject* o = rt->findPath(nameOrPath);
        if (!o) o = rt->find(nameOrPath);
        if (!o) throw std::runtime_error("no object " + nameOrPath);
        return *o;
    }
    bool shown(const std::string& path) { return obj(path).activeInHierarchy(); }
    void click(const std::string& path) { rt->system<engine::UiSystem>().click(obj(path)); }

    // The main menu, with the SDK started by its bootstrap and an interstitial loaded.
    void openMenu(bool levelMode = false) {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        engine::AdSettings s;
        s.appKey = "0a1b2c3d4";
        s.initDelaySeconds = 0.1f;
        s.loadDelaySeconds = 0.2f;
        s.adSeconds = kAdSeconds;
        ads().configure(s);
        rt->loadSceneNow("MainMenu");
        for (int i = 0; i < 120 && !ads().isInterstitialReady(); ++i) frames(1);
        ASSERT_TRUE(ads().isInterstitialReady());
        ASSERT_TRUE(ads().pauseGame());
        if (levelMode) rt->system<engine::Store>().setInt("Levelmode", 1);
    }
    void rideFromTheMenu(bool levelMode) {
        openMenu(levelMode);
        rt->loadSceneNow("GamePlay");
        frames(2);
    }
    // Frames until the shown ad is up, or until the ride scene has started under it.
    void waitForTheAd() {
        for (int i = 0; i < 10 && !ads().showing(); ++i) frames(1);
        ASSERT_TRUE(ads().showing());
    }
    void waitForTheRide() {
        for (int i = 0; i < 60 && (!GameManager::instance(*rt) || rt->sceneName() != "GamePlay"); ++i) frames(1);
        ASSERT_EQ(rt->sceneName(), "GamePlay");
        frames(2);
    }

    // While the ad is up: the clock stands, keys and a pointer on `under` reach nothing.
    void pokeUnderTheAd(const std::string& under) {
        ASSERT_TRUE(ads().showing());
        const double clock = rt->time().time;
        const int64_t steps = rt->time().physicsSteps;
        const GameManager* g = GameManager::instance(*rt);
        const float left = g ? g->secondsLeft() : 0;
        in().setKey("R", true);
        in().setKey("W", true);
        frames(1);
        in().setKey("R", false);
        if (!under.empty()) {
            const engine::Vec2 at = centreOf(under);
            in().setMousePosition(at);
            in().setMouseButton(0, true);
            frames(1);
            in().setMouseButton(0, false);
        }
        frames(20);
        EXPECT_EQ(rt->system<engine::AudioSystem>().outputGain(), 0) << "the game is silent under the ad";
        EXPECT_EQ(rt->time().scale(), 0);
        EXPECT_EQ(rt->time().time, clock);
        EXPECT_EQ(rt->time().physicsSteps, steps);
        if (GameManager* after = GameManager::instance(*rt); after && after->timerRunning()) {
            EXPECT_EQ(after->secondsLeft(), left) << "the countdown stands under the ad";
        }
    }
    void closeTheAd() {
        if (GetParam() == Close::ByButton) {
            click("AdMediation/AdOverlay/AdClose");
            frames(2);
        } else if (GetParam() == Close::ByBackKey) {
            in().setKey("Escape", true);
            frames(1);
            in().setKey("Escape", false);
            leftAtClose_ = GameManager::instance(*rt) ? gm().secondsLeft() : -1;
            frames(1);
        } else {
            for (int i = 0; static_cast<float>(i) < 60 * (kAdSeconds + 1) && ads().showing(); ++i) frames(1);
            leftAtClose_ = GameManager::instance(*rt) ? gm().secondsLeft() : -1;
            // A tap meant for the close button that lands just as the ad goes away.
            const engine::Vec2 at = centreOf("AdMediation/AdOverlay/AdClose");
            in().setMousePosition(at);
            in().setMouseButton(0, true);
            frames(1);
            in().setMouseButton(0, false);
        }
        ASSERT_FALSE(ads().showing());
        in().setKey("W", false);
        if (GetParam() == Close::ByButton) leftAtClose_ = GameManager::instance(*rt) ? gm().secondsLeft() : -1;
        frames(1);
    }
    // A player's next click comes a moment later than the close.
    void aMomentLater() { frames(40); }
    float leftAtClose_ = -1;
    // W held for a second and a half moves the bike.
    void expectTheRideRuns() {
        const int64_t steps = rt->time().physicsSteps;
        in().setKey("W", true);
        frames(90);
        in().setKey("W", false);
        EXPECT_GT(rt->time().physicsSteps, steps + 60);
        const BikeController* bike =
            gm().Player[static_cast<size_t>(GameConstant::of(*rt).Bikeselection)]->getComponent<BikeController>();
        EXPECT_GT(bike->bikeSpeed, 5) << "W moves the bike";
        EXPECT_EQ(rt->system<engine::AudioSystem>().outputGain(), 1) << "and is heard";
    }
    // A countdown started at most a few frames ago.
    void expectAFreshCountdown() {
        EXPECT_TRUE(gm().timerRunning());
        const float full = gm().TimeArray[static_cast<size_t>(gm().level)];
        EXPECT_LE(gm().secondsLeft(), full);
        EXPECT_GT(gm().secondsLeft(), full - 0.1f);
    }
};

TEST_P(AdCallSites, FreeRideStart) {
    openMenu();
    // Whatever time scale a screen left, the ride after the ad runs at the one it asks for.
    rt->time().timeScale = 0;
    click("Btn_FreeRide");
    waitForTheAd();
    waitForTheRide();
    pokeUnderTheAd(kShopButton);
    closeTheAd();
    EXPECT_FALSE(shown("HUD/Wallet/ShopPanel")) << "nothing under the ad was pressed";
    EXPECT_FALSE(shown("HUD/Pause_Panel")) << "the close button lies over the pause button, which stays unpressed";
    EXPECT_EQ(rt->time().scale(), 1);
    expectTheRideRuns();
}

TEST_P(AdCallSites, LevelStart) {
    openMenu();
    click("Btn_Levels");
    frames(3);
    click("Level_0");
    waitForTheAd();
    waitForTheRide();
    pokeUnderTheAd(kShopButton);
    EXPECT_FLOAT_EQ(gm().secondsLeft(), gm().TimeArray[0]) << "the countdown does not run under the ad";
    closeTheAd();
    EXPECT_EQ(leftAtClose_, gm().TimeArray[0]) << "the whole countdown is left when the ad goes";
    EXPECT_FALSE(shown("HUD/Wallet/ShopPanel"));
    EXPECT_FALSE(shown("HUD/Pause_Panel"));
    expectAFreshCountdown();
    expectTheRideRuns();
}

TEST_P(AdCallSites, PauseInAFreeRide) {
    rideFromTheMenu(false);
    click("PauseButton");
    waitForTheAd();
    pokeUnderTheAd("HUD/Pause_Panel/Pause_PanelCard/ResumeButton");
    closeTheAd();
    // The ride is as the pause left it: paused, waiting for Resume.
    EXPECT_TRUE(shown("HUD/Pause_Panel"));
    EXPECT_EQ(rt->time().scale(), 0);
    aMomentLater();
    click("HUD/Pause_Panel/Pause_PanelCard/ResumeButton");
    frames(2);
    EXPECT_EQ(rt->time().scale(), 1);
    expectTheRideRuns();
}

TEST_P(AdCallSites, PauseInALevelShowsNoAdAndKeepsTheCountdown) {
    if (GetParam() != Close::ByItself) GTEST_SKIP() << "no ad to close";
    rideFromTheMenu(true);
    frames(30);
    click("PauseButton");
    frames(2);
    const float left = gm().secondsLeft();
    frames(10);
    EXPECT_FALSE(ads().showing());
    EXPECT_TRUE(shown("HUD/Pause_Panel"));
    EXPECT_EQ(gm().secondsLeft(), left);
}

TEST_P(AdCallSites, QuitPanel) {
    openMenu();
    click("Btn_Quit");
    waitForTheAd();
    pokeUnderTheAd("Yes");
    closeTheAd();
    EXPECT_FALSE(rt->quitRequested()) << "the quit button under the ad was not pressed";
    engine::SceneObject& quitPanel = *MainMenu::instance->GameQuit_panel;
    EXPECT_TRUE(quitPanel.activeInHierarchy());
    EXPECT_EQ(rt->time().scale(), 1);
    aMomentLater();
    click("No");
    frames(2);
    EXPECT_FALSE(quitPanel.activeInHierarchy());
}

TEST_P(AdCallSites, LevelWon) {
    rideFromTheMenu(true);
    frames(30);
    gm().distanceSave = gm().LevelArray[0];
    waitForTheAd();
    ASSERT_TRUE(shown("HUD/levelComplete"));
    pokeUnderTheAd("HUD/levelComplete/levelCompleteCard/NextLevelButton");
    closeTheAd();
    EXPECT_EQ(gm().level, 0) << "the next-level button under the ad was not pressed";
    EXPECT_TRUE(shown("HUD/levelComplete"));
    aMomentLater();
    click("HUD/levelComplete/levelCompleteCard/NextLevelButton");
    frames(2);
    EXPECT_EQ(gm().level, 1);
    expectAFreshCountdown();
    expectTheRideRuns();
}

TEST_P(AdCallSites, LevelLost) {
    rideFromTheMenu(true);
    // The countdown runs out at 10 frames a second; the bike stands still meanwhile.
    for (int i = 0; i < 10 * 60 && gm().timerRunning(); ++i) frames(1, 10);
    waitForTheAd();
    ASSERT_TRUE(shown("HUD/LevelFail_panel"));
    pokeUnderTheAd("HUD/LevelFail_panel/LevelFail_panelCard/RestartButton");
    closeTheAd();
    EXPECT_TRUE(shown("HUD/LevelFail_panel")) << "the restart button under the ad was not pressed";
    aMomentLater();
    click("HUD/LevelFail_panel/LevelFail_panelCard/RestartButton");
    frames(3);
    expectAFreshCountdown();
    expectTheRideRuns();
}

INSTANTIATE_TEST_SUITE_P(, AdCallSites, ::testing::Values(Close::ByItself, Close::ByButton, Close::ByBackKey),
                         [](const auto& p) {
                             return p.param == Close::ByItself   ? "ClosingByItself"
                                    : p.param == Close::ByButton ? "ClosingByItsButton"
                                                                 : "ClosingByTheBackKey";
                         });

}  // namespace
