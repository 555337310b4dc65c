#include "BikeRig.h"

#include "engine/gui/Gui.h"
#include "kestrelrig/Scripts/SpeedoMeter.h"

using engine::GuiCall;
using engine::Rect;

namespace {

engine::Json meterScene(bool withBike = true) {
    engine::Json scene = withBike ? rig::bikeScene() : engine::Json{{"objects", engine::Json::array()}};
    scene["objects"].push_back(engine::Json::parse(R"({"name": "Dials", "components": [{"type": "SpeedoMeter",
        "fields": {"GUIDashboard": "dashboard", "dashboardArrow": "arrow", "chronoTex": "chrono"}}]})"));
    return scene;
}

struct Meter : rig::Fixture {
    SpeedoMeter* meter = nullptr;
    void open(int w, int h, bool withBike = true) {
        start(meterScene(withBike), w, h);
        meter = obj("Dials").getComponent<SpeedoMeter>();
        frames(1);
    }
    // The four draws of one GUI pass: speed face, speed needle, revolution face, revolution needle.
    std::vector<GuiCall> draws() const {
        std::vector<GuiCall> out;
        for (const GuiCall& c : rt->system<engine::Gui>().calls())
            if (c.kind == GuiCall::Kind::Texture) out.push_back(c);
        return out;
    }
    static void expectRect(const Rect& got, const Rect& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
        EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
        EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
    }
};

TEST_F(Meter, DialsSitInTheLowerRightWithNeedlesAboutTheirCentres) {
    open(1920, 1080);
    ASSERT_EQ(meter->GUIDashboard.width, 256);
    // The expected needle sizes follow from this: 128 by 16 is halved to 64 by 8 for speed and
    // divided by 1.5 for revolutions.
    ASSERT_EQ(meter->dashboardArrow.width, 128);
    ASSERT_EQ(meter->dashboardArrow.height, 16);
    const auto d = draws();
    ASSERT_EQ(d.size(), 4u);
    expectRect(d[0].rect, {1632, 864, 128, 128}, "speed face");
    EXPECT_EQ(d[0].texture, "dashboard");
    EXPECT_EQ(d[0].angle, 0);
    // The face is 128 wide and high, so its centre is 1632 + 64 = 1696 and 864 + 64 = 928. The
    // needle starts at that centre and is raised by half its height: 928 - 4 = 924.
    expectRect(d[1].rect, {1696, 924, 64, 8}, "speed needle");
    EXPECT_EQ(d[1].pivot, engine::Vec2(1696, 928));
    expectRect(d[2].rect, {1344, 756, 256 / 1.5f, 256 / 1.5f}, "revolution face");
    EXPECT_EQ(d[2].texture, "chrono");
    EXPECT_EQ(d[2].angle, 0);  // the speed needle's turn does not leak into the next face
    // Half of 256 / 1.5 is 85.33, cut to 85, which puts the centre at 1344 + 85 = 1429 and 756 +
    // 85 = 841. Half the needle's height, 5.33, is cut to 5, hence 836.
    expectRect(d[3].rect, {1429, 836, 128 / 1.5f, 16 / 1.5f}, "revolution needle");
    EXPECT_EQ(d[3].pivot, engine::Vec2(1429, 841));
    // The pass must put the matrix back, or later GUI drawing would be turned with the needle.
    EXPECT_EQ(rt->system<engine::Gui>().matrix(), engine::GuiMatrix{});
}

// On the smallest window the speed face stays inside the corner and the revolution face moves
// left of it; above 1080 pixels of height both grow with the height, keeping their places.
TEST_F(Meter, DialsFitTheSmallestWindowAndGrowOnTallScreens) {
    struct Case {
        int w, h;
        Rect speed, revolutions;
    } cases[] = {
        {907, 680, {907 * 0.85f, 544, 128, 128}, {907 * 0.85f - 256 / 1.5f - 8, 476, 256 / 1.5f, 256 / 1.5f}},
        {3840, 2160, {3264, 1728, 256, 256}, {2688, 1512, 512 / 1.5f, 512 / 1.5f}},
    };
    for (const Case& c : cases) {
        open(c.w, c.h);
        const auto d = draws();
        ASSERT_EQ(d.size(), 4u);
        expectRect(d[0].rect, c.speed, "speed face");
        expectRect(d[2].rect, c.revolutions, "revolution face");
        EXPECT_LE(d[2].rect.x + d[2].rect.width, d[0].rect.x) << c.w << "x" << c.h << ": the faces do not overlap";
        EXPECT_LE(d[0].rect.y + d[0].rect.height, static_cast<float>(c.h)) << "on the screen";
    }
}

TEST_F(Meter, OddTextureSizesAreHalvedWithWholePixels) {
    open(1920, 1080);
    // 301 and 201 halve to 150 and 100, and the centre offsets are 75 and 50.
    meter->GUIDashboard.width = 301;
    meter->GUIDashboard.height = 201;
    frames(1);
    const auto d = draws();
    expectRect(d[0].rect, {1632, 864, 150, 100}, "speed face");
    EXPECT_EQ(d[1].pivot, engine::Vec2(1632 + 75, 864 + 50));
}

TEST_F(Meter, NeedleAnglesWithTheSportPreset) {
    open(1280, 720);
    EXPECT_EQ(meter->topSpeed, 210);
    struct Case {
        float speed, rpm, speedAngle, rpmAngle;
    } cases[] = {
        {105, 6000, -107.5f, -100}, {0, 0, -215, -200}, {300, 15000, 0, 0},  // beyond the top the needles stay there
        {-4, -900, -215, -200},                                              // negative values rest at the stop
        {210, 12000, 0, 0},
    };
    for (const Case& c : cases) {
        bike->bikeSpeed = c.speed;
        bike->EngineRPM = c.rpm;
        frames(1);  // copied in the physics step, drawn in the GUI pass
        const auto d = draws();
        ASSERT_EQ(d.size(), 4u);
        EXPECT_FLOAT_EQ(d[1].angle, c.speedAngle) << c.speed;
        EXPECT_FLOAT_EQ(d[3].angle, c.rpmAngle) << c.rpm;
    }
}

TEST_F(Meter, OtherPresetNamesChangeNothingAndNoBikeMeansNoPreset) {
    open(1280, 720);
    rt->call(*meter, "SetSpeedometerSettings", std::string("chopper"));
    EXPECT_EQ(meter->topSpeed, 210);
    EXPECT_EQ(meter->stopRPMAngle, -200);

    open(1280, 720, false);
    EXPECT_EQ(meter->topSpeed, 0);
    const auto d = draws();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].angle, 0);  // no range: the needle is drawn unturned, not NaN
}

TEST_F(Meter, TheBikeIsLookedUpOnceMoreHalfASecondAfterStart) {
    open(1280, 720);
    EXPECT_EQ(meter->linkToBike.get(), bike);
    // A replacement takes the name before the half second is over and is picked up ...
    engine::SceneObject& replacement = rt->instantiate(obj("rigid_bike"));
    // Both are renamed so that the lookup by name finds the replacement alone.
    obj("rigid_bike").name = "old_bike";
    replacement.name = "rigid_bike";
    frames(25);
    EXPECT_EQ(meter->linkToBike.get(), replacement.getComponent<BikeController>());
    replacement.getComponent<BikeController>()->bikeSpeed = 42;
    frames(1);
    EXPECT_EQ(meter->speed, 42);
    // ... but one that comes later is not.
    replacement.name = "older_bike";
    obj("old_bike").name = "rigid_bike";
    frames(50);
    EXPECT_EQ(meter->linkToBike.get(), replacement.getComponent<BikeController>());
}

}  // namespace
