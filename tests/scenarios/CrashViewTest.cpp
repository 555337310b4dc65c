// What a player sees of a crash and of the wheelie on the ride scene, headless: the rider thrown
// on with the bike and both kept in view, the crash message, the level horizon of the bike's
// chase view and the offer of the side view. Frames run at 50 per second, one physics step each.
#include "Scripts/CameraChoice.h"
#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "app/Runner.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/math/Angles.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiText.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/CrashNotice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kPerSecond = 50;

struct CrashView : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    BikeController* bike = nullptr;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    // A fresh ride on its wheels; cases of one test call it again, under ASSERT_NO_FATAL_FAILURE.
    void start() {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        rt->loadSceneNow("GamePlay");
        frames(kPerSecond);
        engine::SceneObject* o = rt->find("rigid_bike");
        ASSERT_NE(o, nullptr);
        bike = o->getComponent<BikeController>();
        ASSERT_NE(bike, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt->frame(engine::Time::kFixedDeltaTime);
    }
    void key(const char* name, bool down) { rt->system<engine::Input>().setKey(name, down); }
    // Tab picks the next camera.
    void pressTab(int times) {
        for (int i = 0; i < times; ++i) {
            key("Tab", true);
            frames(1);
            key("Tab", false);
            frames(1);
        }
    }
    void rideUpTo(float kmh) {
        key("W", true);
        for (int i = 0; i < 20 * kPerSecond && bike->bikeSpeed < kmh; ++i) frames(1);
        ASSERT_GE(bike->bikeSpeed, kmh);
    }
    // The camera the player sees: the last one drawn, by depth.
    const engine::Camera* shown() const {
        const engine::Camera* top = nullptr;
        for (const engine::Camera* c : rt->componentsOfType<engine::Camera>())
            if (c->isActiveAndEnabled() && (!top || c->depth >= top->depth)) top = c;
        return top;
    }
    bool inView(const engine::Vec3& p) const {
        const engine::Vec3 s = shown()->worldToScreenPoint(p, 1280, 720);
        return s.z > 0 && s.x >= 0 && s.x <= 1280 && s.y >= 0 && s.y <= 720;
    }
    const CrashNotice& notice() { return *rt->find("Dashboard")->getComponent<CrashNotice>(); }
};

// A lowside at 50 km/h: the bike thrown on its side as it goes. For every camera the player may
// have chosen (the chase camera, the bike's own view from behind, the side view).
TEST_F(CrashView, TheRiderFliesOnWithTheBikeAndBothStayInViewAndTheMessageSaysHowToGoOn) {
    for (int tabs = 0; tabs < 3; ++tabs) {
        SCOPED_TRACE(testing::Message() << tabs << " presses of Tab");
        ASSERT_NO_FATAL_FAILURE(start());
        pressTab(tabs);
        rideUpTo(50);
        key("W", false);
        const engine::Vec3 at = bike->transform().position();
        const engine::Vec3 v = bike->m_body->velocity();
        bike->transform().setRotation(engine::euler(0, bike->transform().eulerAngles().y, 80));
        bike->m_body->setVelocity(v);
        for (int i = 0; i < kPerSecond / 2 && !bike->crashed; ++i) frames(1);
        ASSERT_TRUE(bike->crashed);
        float messageAfter = -1;
        for (int i = 1; i <= 2 * kPerSecond; ++i) {
            frames(1);
            if (messageAfter < 0 && !notice().headline.empty()) messageAfter = static_cast<float>(i) / kPerSecond;
            engine::SceneObject* doll = rt->find("char_ragDoll(Clone)");
            ASSERT_NE(doll, nullptr);
            const engine::Vec3 rider = doll->transform().find("root/Hips")->transform().position();
            ASSERT_TRUE(inView(rider)) << "rider out of view at frame " << i;
            ASSERT_TRUE(inView(bike->transform().position())) << "bike out of view at frame " << i;
            if (i == kPerSecond) {
                EXPECT_GE(glm::distance(rider, at), 5) << "1 s after the crash";
            }
        }
        EXPECT_GT(messageAfter, 0);
        EXPECT_LE(messageAfter, 2);
        EXPECT_NE(notice().howToGoOn.find("R"), std::string::npos);
        EXPECT_FALSE(GameManager::instance(*rt)->WheelingShow->object().activeSelf());

        // Back on the bike: the message goes and the camera chosen before comes back.
        key("R", true);
        frames(2);
        key("R", false);
        frames(2);
        EXPECT_FALSE(bike->crashed);
        EXPECT_TRUE(notice().headline.empty());
        EXPECT_EQ(shown()->object().name, tabs == 0 ? "Main Camera" : tabs == 1 ? "cam_back" : "cam_side");
    }
}

// Leaning hard through turns both ways, the bike's view from behind keeps the horizon within
// 10 degrees of level.
TEST_F(CrashView, TheChaseViewsKeepTheHorizonNearLevelInTurns) {
    for (int tabs = 0; tabs < 2; ++tabs) {
        SCOPED_TRACE(testing::Message() << tabs << " presses of Tab");
        ASSERT_NO_FATAL_FAILURE(start());
        pressTab(tabs);
        // Out on the grass, clear of the boards along the straight.
        bike->transform().setPosition(bike->transform().position() + engine::Vec3(-60, 0, 60));
        frames(kPerSecond / 2);
        rideUpTo(30);
        const float steer = 1;
        float worst = 0, bikeWorst = 0;
        for (int i = 0; i < 4 * kPerSecond; ++i) {
            rt->system<engine::Input>().setAxisOverride("Horizontal", i / kPerSecond % 2 ? -steer : steer);
            frames(1);
            const float roll = shown()->transform().eulerAngles().z;
            worst = std::max(worst, roll > 180 ? 360 - roll : roll);
            const float lean = bike->transform().eulerAngles().z;
            bikeWorst = std::max(bikeWorst, lean > 180 ? 360 - lean : lean);
        }
        std::printf("%d tabs: bike leaned up to %.1f deg, the view rolled up to %.1f\n", tabs, bikeWorst, worst);
        ASSERT_FALSE(bike->crashed);
        EXPECT_GE(bikeWorst, 25);
        EXPECT_LE(worst, 10);
    }
}

TEST_F(CrashView, TheFirstWheelieOffersTheSideViewOnce) {
    CameraChoice& choice = *rt->find("rigid_bike")->getComponent<CameraChoice>();
    rideUpTo(20);
    key("W", false);
    EXPECT_TRUE(choice.offer.empty());
    key("2", true);
    for (int i = 0; i < 2 * kPerSecond && !bike->isFrontWheelInAir; ++i) frames(1);
    frames(1);
    EXPECT_NE(choice.offer.find("Tab"), std::string::npos);
    key("2", false);
    frames(5 * kPerSecond);
    EXPECT_TRUE(choice.offer.empty());  // it goes after a few seconds
    key("2", true);
    for (int i = 0; i < 2 * kPerSecond && !bike->isFrontWheelInAir; ++i) frames(1);
    frames(1);
    EXPECT_TRUE(choice.offer.empty());  // and is not made twice
}

}  // namespace
