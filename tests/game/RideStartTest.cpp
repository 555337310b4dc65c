// The free-ride start of the ride scene: only the chosen bike is active, placed at the start.
#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "app/Runner.h"
#include "engine/math/Angles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test calls load() itself, because the selection has to be in place before the scene is
// loaded. The runtime exists only from that call on.
struct RideStart : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    void TearDown() override { rt.reset(); }
    void load(int selection) {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        // The selection belongs to a runtime, and each load() makes a new one. It is therefore
        // written again here, before the scene and its first frame.
        GameConstant::of(*rt).Bikeselection = selection;
        rt->loadSceneNow("GamePlay");
        rt->frame(0.02f);
    }
    // Dereferences the registered manager, so load() must have run its frame first.
    GameManager& manager() { return *GameManager::instance(*rt); }
};

TEST_F(RideStart, TheChosenBikeAloneRidesFromTheStartPoint) {
    for (int selection : {0, 1, 2}) {
        load(selection);
        GameManager& gm = manager();
        ASSERT_EQ(gm.Bikes.size(), 3u);
        ASSERT_EQ(gm.Player.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(gm.Bikes[static_cast<size_t>(i)]->activeSelf(), i == selection) << selection << " " << i;
            EXPECT_EQ(gm.Player[static_cast<size_t>(i)]->activeInHierarchy(), i == selection) << selection << " " << i;
        }
        const engine::Transform& start = gm.SpwanPoint->transform();
        const engine::Transform& bike = gm.Bikes[static_cast<size_t>(selection)]->transform();
        EXPECT_LT(glm::length(bike.position() - start.position()), 1e-4f) << selection;
        // Headings are compared around the full turn: 359.9999 and 0 degrees differ by 0.0001
        // here, where plain subtraction would give almost 360.
        EXPECT_NEAR(engine::deltaAngle(bike.eulerAngles().y, start.eulerAngles().y), 0, 1e-3f) << selection;
        EXPECT_EQ(rt->find("rigid_bike"), gm.Player[static_cast<size_t>(selection)].get()) << selection;
        EXPECT_FALSE(gm.spawnPoints.empty());
    }
}

TEST_F(RideStart, ASelectionBeyondTheBikesRidesTheFirstBike) {
    // Just outside both ends of the valid range 0 to 2.
    for (int selection : {3, -1}) {
        load(selection);
        GameManager& gm = manager();
        EXPECT_TRUE(gm.Bikes[0]->activeSelf()) << selection;
        EXPECT_FALSE(gm.Bikes[1]->activeSelf()) << selection;
        EXPECT_FALSE(gm.Bikes[2]->activeSelf()) << selection;
        // The selection itself is put back to 0, so later readers get a valid index, while the log
        // still names the number asked for.
        EXPECT_EQ(GameConstant::of(*rt).Bikeselection, 0);
        EXPECT_TRUE(rt->log().contains("Bikeselection " + std::to_string(selection) +
                                       " names no bike of this ride; riding bike 0"));
    }
}

// The start re-enables the chosen bike, so its components wait for the next frame's start pass;
// a reload before that frame must not start the destroyed ones.
TEST_F(RideStart, ReloadingRightAfterTheStartIsSafe) {
    load(0);
    // One frame runs between one load and the next, so every reload lands while the re-enabled
    // components are still waiting.
    for (int i = 0; i < 3; ++i) {
        rt->loadSceneNow("GamePlay");
        rt->frame(0.02f);
    }
    for (int i = 0; i < 10; ++i) rt->frame(0.02f);
    ASSERT_NE(rt->find("rigid_bike"), nullptr);
    EXPECT_TRUE(manager().Bikes[0]->activeSelf());
}

}  // namespace
