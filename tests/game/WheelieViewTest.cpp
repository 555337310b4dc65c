// The wheelie view: each bike's second camera is a three-quarter side view with a level horizon,
// reached by the camera switch (Tab) and remembered for the next ride.
#include "GameFixture.h"

#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/store/Store.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <cmath>

namespace {

struct WheelieView : GameFixture {
    void tapTab() {
        in().setKey("Tab", true);
        frames(1);
        in().setKey("Tab", false);
        frames(1);
    }
};

TEST_F(WheelieView, TheSwitchReachesItAndTheNextRideStartsWithIt) {
    for (int bike = 0; bike < 3; ++bike) {
        SCOPED_TRACE(bike);
        load();
        GameConstant::of(*rt).Bikeselection = bike;
        frames(2);
        ASSERT_EQ(rt->find("cam_side"), nullptr);  // the chase camera first
        tapTab();
        EXPECT_NE(rt->find("cam_back"), nullptr);
        tapTab();
        ASSERT_NE(rt->find("cam_side"), nullptr);
        EXPECT_EQ(rt->find("cam_back"), nullptr);
        EXPECT_EQ(StoredKeys::read(rt->system<engine::Store>(), StoredKeys::BikeCamera), 1);

        // The next ride, with the saved progress carried over.
        const auto saved = rt->system<engine::Store>().entries();
        load();
        GameConstant::of(*rt).Bikeselection = bike;
        for (const auto& [key, value] : saved)
            if (const int* i = std::get_if<int>(&value)) rt->system<engine::Store>().setInt(key, *i);
        frames(2);
        EXPECT_NE(rt->find("cam_side"), nullptr);
        tapTab();  // and the switch goes on from it
        EXPECT_NE(rt->find("cam_back"), nullptr);
        EXPECT_EQ(rt->find("cam_side"), nullptr);
        EXPECT_EQ(StoredKeys::read(rt->system<engine::Store>(), StoredKeys::BikeCamera), 0);
    }
}

TEST_F(WheelieView, ShowsTheNoseUpAgainstALevelHorizonFromBehindAndBeside) {
    for (int bike = 0; bike < 3; ++bike) {
        SCOPED_TRACE(bike);
        load();
        GameConstant::of(*rt).Bikeselection = bike;
        frames(2);
        tapTab();
        tapTab();
        const engine::Transform& body = rt->find("rigid_bike")->transform();
        in().setKey("W", true);
        frames(90);
        in().setKey("2", true);
        auto noseUp = [&] {
            const float p = body.localEulerAngles().x;
            return p > 180 ? 360 - p : -p;
        };
        for (int i = 0; i < 300 && noseUp() < 20; ++i) frames(1);
        ASSERT_GE(noseUp(), 20);
        const engine::Transform& cam = rt->find("cam_side")->transform();
        const engine::Vec3 a = cam.eulerAngles();
        EXPECT_NEAR(engine::deltaAngle(a.z, 0), 0, 0.01f) << "no roll";
        EXPECT_LT(std::fabs(engine::deltaAngle(a.x, 0)), 15) << "looking nearly level, not pitched with the bike";
        // Behind the bike and to its left, in its heading frame, looking at it.
        const engine::Vec3 rel =
            glm::inverse(engine::angleAxis(body.eulerAngles().y, engine::kUp)) * (cam.position() - body.position());
        EXPECT_LT(rel.x, -2);
        EXPECT_LT(rel.z, -1);
        const engine::Vec3 toBike = glm::normalize(body.position() - cam.position());
        EXPECT_GT(glm::dot(cam.forward(), toBike), 0.97f);
    }
}

}  // namespace
