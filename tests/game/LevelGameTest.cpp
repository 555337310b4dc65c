// The level game on the real ride scene: a level won and lost, the next level, the wheelie
// meter, pause, track coins, respawn, and the faults mended around the level tables.
#include "GameFixture.h"
#include "Scripts/Coin.h"
#include "Scripts/GameManager.h"
#include "Scripts/StoredKeys.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "engine/math/Numbers.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"
#include "engine/ui/UiSystem.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/keyboardControls.h"

#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <regex>

namespace {

struct LevelGame : GameFixture {
    void ride(bool levelMode, int level = 0) {
        load();
        rt->system<engine::Store>().setInt("Levelmode", levelMode ? 1 : 0);
        GameConstant::of(*rt).LevelSelection = level;
        frames(1);
    }
    GameManager& gm() { return *GameManager::instance(*rt); }
    engine::SceneObject& bike() { return *gm().Player[0]; }
    int coins() { return rt->system<engine::Store>().getInt("PlayerCoins"); }
    bool active(const std::string& path) { return rt->findPath(path)->activeInHierarchy(); }
    std::string text(const std::string& path) { return rt->findPath(path)->getComponent<engine::UiText>()->text; }
    // Half throttle, and the wheelie key for `hold` frames out of every `period`.
    void pulses(int n, int hold = 30, int period = 60) {
        in().setAxisOverride("Vertical", 0.5f);
        for (int i = 0; i < n; ++i) {
            in().setKey("2", i % period < hold);
            frames(1);
        }
        in().setKey("2", false);
    }
};

TEST_F(LevelGame, LevelZeroIsWonByShortWheeliesAndTheNextLevelStartsFresh) {
    ride(true);
    ASSERT_GE(gm().TimeArray[0], 30);
    EXPECT_LT(glm::distance(gm().Bikes[0]->transform().position(), gm().Level[0]->transform().position()), 1e-3f);
    int paid = 0;
    const engine::AdMediation& ads = engine::AdMediationHost::ads(*rt);
    int frame = 0;
    in().setAxisOverride("Vertical", 0.5f);
    while (!rt->log().contains("Bar bar Call Ho raha Ya Win") && frame < 60 * 60) {
        in().setKey("2", frame % 60 < 30);
        const int requests = ads.interstitialLoadRequests();
        const int before = coins();
        frames(1);
        ++frame;
        if (rt->log().contains("Bar bar Call Ho raha Ya Win")) {
            // No advertisement was ready: a load was asked for and the panel is up in the same frame.
            EXPECT_GT(ads.interstitialLoadRequests(), requests);
            EXPECT_TRUE(active("HUD/levelComplete"));
            paid = coins() - before;
        }
    }
    in().setKey("2", false);
    ASSERT_TRUE(rt->log().contains("Bar bar Call Ho raha Ya Win"));
    EXPECT_LT(static_cast<float>(frame) / 60.0f, gm().TimeArray[0] * 0.75f)
        << "the first lesson is won well within its countdown";
    EXPECT_EQ(rt->system<engine::Store>().getInt("UnlockLevel"), 1);
    // The level's coins, and the wheelie bonus when the winning wheelie was long enough.
    EXPECT_TRUE(paid == gm().CoinsArray[0] || paid == gm().CoinsArray[0] + 5) << paid;
    EXPECT_EQ(rt->time().timeScale, 0);
    EXPECT_TRUE(bike().getComponent<engine::RigidBody>()->isKinematic());
    EXPECT_FALSE(active("HUD/GamePlay_panel"));
    EXPECT_FALSE(gm().timerRunning());
    EXPECT_TRUE(rt->findPath("HUD/levelComplete/levelCompleteCard/NextLevelButton")
                    ->getComponent<engine::UiButton>()
                    ->interactable);

    rt->system<engine::UiSystem>().click(*rt->findPath("HUD/levelComplete/levelCompleteCard/NextLevelButton"));
    frames(2);
    EXPECT_EQ(gm().level, 1);
    EXPECT_EQ(GameConstant::of(*rt).LevelSelection, 1);
    EXPECT_EQ(gm().distanceSave, 0);
    EXPECT_TRUE(gm().timerRunning());
    EXPECT_NEAR(gm().secondsLeft(), gm().TimeArray[1] - 1.0f / 60, 0.05f);
    EXPECT_EQ(rt->time().timeScale, 1);
    EXPECT_FALSE(bike().getComponent<engine::RigidBody>()->isKinematic());
    EXPECT_LT(glm::distance(gm().Bikes[0]->transform().position(), gm().Level[1]->transform().position()), 0.5f);
    EXPECT_TRUE(active("Levels/Level_01"));
    EXPECT_FALSE(active("Levels/Level_00"));
    EXPECT_TRUE(active("HUD/GamePlay_panel"));
    EXPECT_GT(bike().getComponent<engine::AudioSource>()->volume(), 0) << "the next level is not silent";
}

TEST_F(LevelGame, RunningOutOfTimeFailsAndTheCountdownStaysStopped) {
    ride(true);
    // The countdown in frames at 60 a second, with five to spare: 30 seconds would give 1805.
    const int limit = static_cast<int>(gm().TimeArray[0] * 60) + 5;
    frames(limit);
    EXPECT_TRUE(rt->log().contains("Bar bar Call Ho raha Ya Fail"));
    EXPECT_FALSE(rt->log().contains("Bar bar Call Ho raha Ya Win"));
    EXPECT_TRUE(bike().getComponent<engine::RigidBody>()->isKinematic());
    EXPECT_TRUE(active("HUD/LevelFail_panel"));
    EXPECT_FALSE(gm().timerRunning());
    const float left = gm().secondsLeft();
    // The text is kept as well as the number, so a display that went on counting by itself would
    // be noticed.
    const std::string shown = text("HUD/GamePlay_panel/timer/TimerText");
    rt->time().timeScale = 1;  // even running time does not restart it
    frames(60);
    EXPECT_EQ(gm().secondsLeft(), left);
    EXPECT_EQ(text("HUD/GamePlay_panel/timer/TimerText"), shown);
}

// The meter's rules on a bike whose controller is switched off, so that the test says when the
// front wheel is up and how fast the bike goes; the bike stands on its rear wheel meanwhile.
struct WheelieMeter : LevelGame {
    BikeController* c = nullptr;
    void SetUp() override {
        LevelGame::SetUp();
        ride(false);
        frames(60);  // on its wheels
        c = bike().getComponent<BikeController>();
        c->setEnabled(false);
        c->bikeSpeed = 30;
        ASSERT_TRUE(c->coll_rearWheel->isGrounded());
    }
    const engine::UiText& counter() { return *gm().distancetext; }
    // The wheelie key and the front wheel up together for `n` frames, then both down for one.
    void wheelie(int n, bool rearBrakeInLastFrame = false) {
        in().setKey("2", true);
        c->isFrontWheelInAir = true;
        frames(n - 1);
        // The hub takes the rear brake after the meter's step, so the brake goes on in the last
        // frame of the wheelie (which still counts) to be seen at the release.
        in().setKey("X", rearBrakeInLastFrame);
        frames(1);
        in().setKey("2", false);
        frames(1);
        c->isFrontWheelInAir = false;
        in().setKey("X", false);
    }
};

TEST_F(WheelieMeter, CountsPaysAndCarriesOverUnderTheRearBrake) {
    EXPECT_EQ(keyboardControls::counterColour(15), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(keyboardControls::counterColour(16), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(keyboardControls::counterColour(40), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(keyboardControls::counterColour(41), engine::Color(0, 1, 1, 1));
    EXPECT_EQ(keyboardControls::counterColour(70), engine::Color(0, 1, 1, 1));
    EXPECT_EQ(keyboardControls::counterColour(71), engine::Color(1, 235.0f / 255, 4.0f / 255, 1));
    EXPECT_EQ(keyboardControls::counterColour(101), engine::Color(1, 1, 1, 1));

    struct Case {
        int frames;
        bool rearBrake;
        int paid;
        float counterAdded;  // to distanceSave besides the metres
    };
    for (const Case k : {Case{15, false, 0, 15}, Case{16, false, 5, 16}, Case{20, true, 5, 0}}) {
        const int before = coins();
        const float saved = gm().distanceSave;
        wheelie(k.frames, k.rearBrake);
        EXPECT_EQ(coins() - before, k.paid) << k.frames;
        const float metres =
            glm::distance(gm().FirstPoint->transform().position(), gm().SecondPoint->transform().position());
        EXPECT_NEAR(gm().distanceSave - saved, metres + k.counterAdded, 1e-3f) << k.frames;
        EXPECT_EQ(counter().color, keyboardControls::counterColour(k.frames)) << k.frames;
        EXPECT_EQ(counter().text, k.rearBrake ? std::to_string(k.frames) : "0") << k.frames;
        frames(5);
    }
    // The counter carried over: the next wheelie goes on from 20.
    in().setKey("2", true);
    c->isFrontWheelInAir = true;
    frames(3);
    EXPECT_EQ(counter().text, "23");
    in().setKey("2", false);
    frames(1);

    const std::regex point(R"((First|Second)point\(-?\d+\.\d\d, -?\d+\.\d\d, -?\d+\.\d\d\))");
    int points = 0;
    for (const auto& e : rt->log().entries())
        if (e.text.find("point(") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(e.text, point)) << e.text;
            ++points;
        }
    EXPECT_EQ(points, 8);
    EXPECT_TRUE(rt->log().contains("DistanceCheck1"));
    EXPECT_TRUE(rt->log().contains("DistanceCheckComplete"));
}

// Ten frames with the wheelie key held, in each of which one condition of a real wheelie fails:
// none of them counts, and no coins are paid however often it happens.
TEST_F(WheelieMeter, CountsOnlyFramesOfARealWheelie) {
    engine::RigidBody& body = *bike().getComponent<engine::RigidBody>();
    struct Case {
        const char* name;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"front wheel on the ground", [&] { c->isFrontWheelInAir = false; }, [] {}},
        {"crashed", [&] { c->crashed = true; }, [&] { c->crashed = false; }},
        {"game paused", [&] { rt->time().timeScale = 0; }, [&] { rt->time().timeScale = 1; }},
        {"10 km/h", [&] { c->bikeSpeed = 10; }, [&] { c->bikeSpeed = 30; }},
        {"rear brake", [&] { in().setKey("X", true); }, [&] { in().setKey("X", false); }},
        {"rear wheel in the air",
         [&] {
             body.setKinematic(true);
             bike().transform().setPosition(bike().transform().position() + engine::Vec3(0, 2, 0));
         },
         [&] {
             bike().transform().setPosition(bike().transform().position() - engine::Vec3(0, 2, 0));
             body.setKinematic(false);
         }},
    };
    for (const Case& k : cases) {
        const int before = coins();
        const float saved = gm().distanceSave;
        k.set();
        frames(1);  // the hub sees the rear brake a frame after the key
        in().setKey("2", true);
        if (std::string(k.name) != "front wheel on the ground") c->isFrontWheelInAir = true;
        for (int i = 0; i < 10; ++i) {
            frames(1);
            EXPECT_EQ(counter().text, "0") << k.name << ", frame " << i;
        }
        in().setKey("2", false);
        frames(1);
        k.undo();
        c->isFrontWheelInAir = false;
        frames(2);
        EXPECT_EQ(coins(), before) << k.name;
        EXPECT_EQ(counter().text, "0") << k.name;
        if (std::string(k.name) != "rear wheel in the air") {
            EXPECT_NEAR(gm().distanceSave, saved, 1e-3f) << k.name;  // the bike stood still
        }
    }
}

// A wheelie starts when the front wheel lifts and ends when it comes down, with the key still
// held; a crash ends it with nothing paid, and the prompt goes.
TEST_F(WheelieMeter, MarkersFollowTheFrontWheelAndACrashPaysNothing) {
    in().setKey("2", true);
    frames(5);
    EXPECT_FALSE(rt->log().contains("DistanceCheck1"));  // the key alone is no wheelie
    EXPECT_TRUE(gm().WheelingShow->object().activeSelf());
    c->isFrontWheelInAir = true;
    frames(20);
    EXPECT_TRUE(rt->log().contains("DistanceCheck1"));
    c->isFrontWheelInAir = false;  // down, the key still held
    const int before = coins();
    frames(1);
    EXPECT_TRUE(rt->log().contains("DistanceCheckComplete"));
    EXPECT_EQ(coins() - before, 5);
    EXPECT_NEAR(gm().distanceSave, 20, 0.5f);

    c->isFrontWheelInAir = true;
    frames(30);
    EXPECT_EQ(counter().text, "30");
    const float saved = gm().distanceSave;
    c->crashed = true;
    frames(1);
    EXPECT_EQ(counter().text, "0");
    EXPECT_EQ(gm().distanceSave, saved);
    EXPECT_EQ(coins() - before, 5);
    EXPECT_FALSE(gm().WheelingShow->object().activeSelf());
    EXPECT_FALSE(gm().WheelingShowtext->object().activeSelf());
    in().setKey("2", false);
    frames(1);
    EXPECT_EQ(gm().distanceSave, saved);
}

TEST_F(LevelGame, FreeRideCoinsSpinAndArePickedUpAndAreOffInLevelMode) {
    ride(true);
    EXPECT_FALSE(active("TrackCoins"));
    EXPECT_FALSE(active("Stunts"));
    EXPECT_TRUE(active("HUD/GamePlay_panel/timer"));

    ride(false);
    EXPECT_TRUE(active("Stunts"));
    ASSERT_TRUE(active("TrackCoins"));
    EXPECT_GE(rt->findPath("TrackCoins")->transform().children().size(), 50u);
    EXPECT_FALSE(active("HUD/GamePlay_panel/timer"));
    engine::SceneObject* coin = rt->findPath("TrackCoins/TrackCoin_20");
    const engine::Quat start = coin->transform().localRotation();
    frames(60);
    const engine::Quat turned = glm::inverse(start) * coin->transform().localRotation();
    EXPECT_NEAR(glm::degrees(glm::angle(turned)), 90, 0.5f);
    EXPECT_NEAR(std::abs(glm::axis(turned).z), 1, 1e-3f);

    // Put a coin in the bike's way: one coin into each balance, and it is gone.
    const int player = coins();
    const int wallet = rt->system<engine::Store>().getInt("coinsValue");
    engine::SceneObject* pick = rt->findPath("TrackCoins/TrackCoin_05");
    pick->transform().setPosition(bike().transform().position() + engine::Vec3{0, 0.6f, 0});
    frames(3);
    EXPECT_EQ(coins(), player + 1);
    EXPECT_EQ(rt->system<engine::Store>().getInt("coinsValue"), wallet + 1);
    EXPECT_EQ(rt->findPath("TrackCoins/TrackCoin_05"), nullptr);
}

TEST_F(LevelGame, PauseFreezesTheRideWhileTheHudGoesOnAndResumeContinues) {
    ride(true);
    in().setAxisOverride("Vertical", 0.6f);
    frames(120);
    const engine::Vec3 pos = bike().transform().position();
    // A scripted click presses in one frame and releases (runs the action) in the next.
    rt->system<engine::UiSystem>().click(*rt->findPath("HUD/GamePlay_panel/PauseButton"));
    frames(2);
    const float left = gm().secondsLeft();
    const engine::Vec3 paused = bike().transform().position();
    engine::SceneObject* coin = rt->findPath("TrackCoins/TrackCoin_10");
    const engine::Quat spin = coin->transform().localRotation();
    frames(120);
    EXPECT_EQ(rt->time().timeScale, 0);
    EXPECT_TRUE(active("HUD/Pause_Panel"));
    EXPECT_EQ(gm().secondsLeft(), left);
    EXPECT_EQ(bike().transform().position(), paused);
    EXPECT_EQ(coin->transform().localRotation(), spin);
    EXPECT_GT(glm::distance(pos, paused), 0.0f);
    // The per-frame displays still run: the speed text follows the bike's (frozen) speed.
    EXPECT_EQ(text("HUD/GamePlay_panel/SpeedBox/needle"),
              engine::formatWhole(bike().getComponent<BikeController>()->bikeSpeed));

    const float volume = bike().getComponent<engine::AudioSource>()->volume();
    rt->system<engine::UiSystem>().click(*rt->findPath("HUD/Pause_Panel/Pause_PanelCard/ResumeButton"));
    frames(2);
    EXPECT_EQ(rt->time().timeScale, 1);
    EXPECT_FALSE(active("HUD/Pause_Panel"));
    EXPECT_EQ(gm().secondsLeft(), left);
    frames(1);
    EXPECT_NEAR(gm().secondsLeft(), left - 1.0f / 60, 1e-4f);
    // A resumed ride is not silent.
    EXPECT_GT(bike().getComponent<engine::AudioSource>()->volume(), 0);
    (void)volume;
}

TEST_F(LevelGame, TheLastLevelOffersNoNextLevelAndLaterRidesStayInsideTheTables) {
    ride(true, 19);
    ASSERT_EQ(gm().levelCount(), 20);
    gm().distanceSave = gm().LevelArray[19];
    frames(1);
    EXPECT_TRUE(rt->log().contains("Bar bar Call Ho raha Ya Win"));
    EXPECT_EQ(rt->system<engine::Store>().getInt("UnlockLevel"), 20);
    EXPECT_FALSE(rt->findPath("HUD/levelComplete/levelCompleteCard/NextLevelButton")
                     ->getComponent<engine::UiButton>()
                     ->interactable);
    EXPECT_TRUE(active("HUD/levelComplete/levelCompleteCard/AllLevelsDone"));
    gm().LevelComplete();
    frames(1);
    EXPECT_EQ(gm().level, 19);
    EXPECT_TRUE(active("HUD/levelComplete"));

    for (int selection : {20, 25}) {
        load();
        GameConstant::of(*rt).LevelSelection = selection;  // a restart after the last level, or a stale selection
        rt->system<engine::Store>().setInt("Levelmode", 1);
        rt->system<engine::Store>().setInt("UnlockLevel", 20);
        frames(2);
        EXPECT_EQ(gm().level, 19) << selection;
        EXPECT_EQ(text("HUD/GamePlay_panel/TargetBox/Wheeling_Reward"), engine::formatGeneral(gm().LevelArray[19]));
    }
    ride(false);
    rt->system<engine::Store>().setInt("UnlockLevel", 20);
    load();
    rt->system<engine::Store>().setInt("UnlockLevel", 20);
    frames(2);
    EXPECT_EQ(gm().level, 19);
}

TEST_F(LevelGame, RespawnGoesToTheNearestPointAndWithoutPointsClearsAtOnce) {
    ride(false);
    frames(10);
    gm().player->transform().setPosition({101, 0.6f, 248});
    frames(1);
    gm().SpawnPlayerAtNearestPoint();
    EXPECT_TRUE(gm().Reset);
    EXPECT_EQ(gm().nearestPoint.get(), rt->findPath("SpawnPoints/SpawnPoint_8"));
    frames(8);
    EXPECT_FALSE(gm().Reset);

    // Equal distances keep the earlier point.
    const engine::Vec3 at = gm().player->transform().position();
    engine::SceneObject& east = rt->createObject("east");
    engine::SceneObject& west = rt->createObject("west");
    east.transform().setPosition(at + engine::Vec3{4, 0, 0});
    west.transform().setPosition(at - engine::Vec3{4, 0, 0});
    gm().spawnPoints = {engine::Ref<engine::SceneObject>(&west), engine::Ref<engine::SceneObject>(&east)};
    gm().SpawnPlayerAtNearestPoint();
    EXPECT_EQ(gm().nearestPoint.get(), &west);
    frames(8);

    gm().spawnPoints.clear();
    gm().SpawnPlayerAtNearestPoint();
    EXPECT_FALSE(gm().Reset);
}

}  // namespace

namespace {

TEST_F(LevelGame, RestartReplaysTheLevelAndHomeGivesTheMenuFullSpeed) {
    ride(true, 3);
    gm().Pause();
    frames(1);
    gm().Restart();
    frames(2);
    EXPECT_EQ(rt->sceneName(), "GamePlay");
    EXPECT_EQ(gm().level, 3);
    EXPECT_EQ(rt->time().timeScale, 1);
    EXPECT_TRUE(gm().timerRunning());

    gm().Pause();
    gm().Home();
    frames(1);
    EXPECT_EQ(rt->sceneName(), "MainMenu");
    EXPECT_EQ(rt->time().timeScale, 1);
}

}  // namespace
