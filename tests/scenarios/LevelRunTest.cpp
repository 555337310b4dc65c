// The level game played through: every level from 0 to the last by the success panel's
// next-level button, each starting at its start pose with the rider on, live controls, a fresh
// countdown and nothing carried over; the last level's panel; and progress that never drops.
#include "game/GameFixture.h"

#include "Scripts/GameManager.h"
#include "Scripts/LevelSelect.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"
#include "engine/store/Store.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/BikerAnim.h"

#include <glm/gtc/quaternion.hpp>

#include <climits>
#include <sstream>

namespace {

const char* const kCard = "HUD/levelComplete/levelCompleteCard/";

// The accessors look their object up on each call instead of keeping it, so nothing stale is left
// when levelRide() loads the game again within a test.
struct LevelRun : GameFixture {
    GameManager& gm() { return *GameManager::instance(*rt); }
    engine::Store& store() { return rt->system<engine::Store>(); }
    engine::SceneObject& root() { return *gm().Bikes[0]; }
    engine::SceneObject& body() { return *gm().Player[0]; }
    BikeController& controller() { return *body().getComponent<BikeController>(); }
    // Returns the first rider that is active and enabled, or null when there is none; others may
    // exist switched off.
    const BikerAnim* rider() {
        for (BikerAnim* a : rt->componentsOfType<BikerAnim>())
            if (a->isActiveAndEnabled()) return a;
        return nullptr;
    }
    // The mode and level are set after load() and before the first frame, so that frame already
    // starts the chosen level.
    void levelRide(int level) {
        load();
        store().setInt("Levelmode", 1);
        GameConstant::of(*rt).LevelSelection = level;
        frames(1);
    }
    // Sets the distance to the current level's target instead of riding it, then gives the game
    // two frames to notice and show the panel. The ASSERT leaves only this helper, so a calling
    // test carries on after a failure here.
    void win() {
        gm().distanceSave = gm().LevelArray[static_cast<size_t>(gm().level)];
        frames(2);
        ASSERT_TRUE(rt->findPath("HUD/levelComplete")->activeInHierarchy());
    }
};

TEST_F(LevelRun, EveryLevelByNextLevelStartsAtItsPoseRiderOnWithAFreshCountdown) {
    levelRide(0);
    // The resting pose is copied from level 0, and later levels are measured against it. It is
    // local to the root, so it holds wherever a level starts.
    const engine::Vec3 restPosition = body().transform().localPosition();
    const engine::Quat restRotation = body().transform().localRotation();
    const int levels = gm().levelCount();
    ASSERT_EQ(levels, 20);
    for (int l = 0; l < levels; ++l) {
        SCOPED_TRACE(l);
        const auto li = static_cast<size_t>(l);
        ASSERT_EQ(gm().level, l);
        const engine::Transform& start = gm().Level[li]->transform();
        EXPECT_LT(glm::distance(root().transform().position(), start.position()), 1e-3f);
        EXPECT_LT(glm::distance(body().transform().localPosition(), restPosition), 0.05f)
            << "the body sits on its root";
        // A quaternion and its negative are the same rotation, hence the abs. A dot product of
        // 0.999 allows a turn of about 5 degrees.
        EXPECT_GT(std::abs(glm::dot(body().transform().localRotation(), restRotation)), 0.999f);
        EXPECT_FALSE(controller().crashed);
        EXPECT_FALSE(body().getComponent<engine::RigidBody>()->isKinematic());
        EXPECT_EQ(rt->find("char_ragDoll(Clone)"), nullptr) << "the rider is on the bike";
        ASSERT_NE(rider(), nullptr);
        EXPECT_FALSE(rider()->ragdollLaunched);
        EXPECT_EQ(gm().distanceSave, 0);
        EXPECT_TRUE(gm().timerRunning());
        // The 0.1 covers the few frames run since the level began; a countdown carried over from
        // the level before would fall short.
        EXPECT_GT(gm().secondsLeft(), gm().TimeArray[li] - 0.1f);
        EXPECT_EQ(rt->time().scale(), 1);

        // Controls are live: W rides off. Every third level ends in a crash, rider thrown off.
        in().setKey("W", true);
        frames(70);
        in().setKey("W", false);
        EXPECT_GT(controller().bikeSpeed, 3);
        // Levels 1, 4, 7 and so on up to 19 end in a crash, so the levels after them must prove at
        // the top of the loop that the rag doll is gone and the crashed flag cleared.
        if (l % 3 == 1) {
            controller().crashed = true;
            frames(5);
            EXPECT_NE(rt->find("char_ragDoll(Clone)"), nullptr);
        }
        win();
        // Winning level l opens l + 1: level 0 stores 1, and level 19 stores 20, one past the last
        // index.
        EXPECT_EQ(store().getInt("UnlockLevel"), l + 1);
        if (l + 1 < levels) {
            frames(20);
            rt->system<engine::UiSystem>().click(*rt->findPath(std::string(kCard) + "NextLevelButton"));
            frames(3);
        }
    }
    // After the last level there is nothing to go on to, so the button stays on the panel but
    // cannot be pressed.
    EXPECT_FALSE(rt->findPath(std::string(kCard) + "NextLevelButton")->getComponent<engine::UiButton>()->interactable);
}

// On the last level's panel, with a new best and every level done, no two lines overlap.
TEST_F(LevelRun, TheLastLevelsPanelShowsEveryLineApart) {
    levelRide(19);
    // A low earlier best is stored before the win, so the win beats it and the NewBest line is
    // shown with the others.
    store().setFloat("BestDistance19", 10);
    frames(10);
    win();
    frames(1);
    std::vector<std::pair<std::string, engine::Rect>> lines;
    for (const char* name : {"levelCompleteTitle", "NewBest", "AllLevelsDone", "RideEarned", "NextLevelButton",
                             "RestartButton", "HomeButton"}) {
        engine::SceneObject* o = rt->findPath(std::string(kCard) + name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_TRUE(o->activeInHierarchy()) << name;
        lines.emplace_back(name, rectOf(std::string(kCard) + name));
    }
    for (size_t a = 0; a < lines.size(); ++a)
        for (size_t b = a + 1; b < lines.size(); ++b) {
            const engine::Rect& p = lines[a].second;
            const engine::Rect& q = lines[b].second;
            // Two boxes are apart if one ends where the other begins, or before, on either axis.
            // Touching edges pass: a box from 0 to 100 and one starting at 100 do not overlap.
            const bool apart =
                p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y || q.y + q.height <= p.y;
            EXPECT_TRUE(apart) << lines[a].first << " overlaps " << lines[b].first;
        }
    std::ostringstream says;
    // No wheelie was ridden, so the total and the level's share are the same number.
    says << "+" << gm().CoinsArray[19] << " coins (level " << gm().CoinsArray[19] << ", wheelies 0)";
    EXPECT_EQ(rt->findPath(std::string(kCard) + "RideEarned")->getComponent<engine::UiText>()->text, says.str());
}

TEST_F(LevelRun, ReplayingAnEarlierLevelKeepsTheLaterOnesOpen) {
    levelRide(0);
    // Winning level 0 alone would store 1, so the 5 stays only if the game keeps the larger of the
    // two.
    store().setInt("UnlockLevel", 5);
    win();
    EXPECT_EQ(store().getInt("UnlockLevel"), 5);

    // Out of range values read as the nearest that means something, and are not written back.
    for (const auto& [stored, open] : {std::pair{-5, 0}, std::pair{3, 3}, std::pair{999, 20}}) {
        store().setInt("UnlockLevel", stored);
        EXPECT_EQ(LevelSelect::unlockedLevel(store(), 20), open) << stored;
    }
    levelRide(2);
    // The win must start from the level just won, 2 + 1 = 3, and not be thrown off by the stored
    // -5.
    store().setInt("UnlockLevel", -5);
    // Only 3 below the limit, so the reward does not fit. A plain int addition would overflow,
    // which is undefined in C++, so the sum has to be capped at INT_MAX.
    store().setInt("PlayerCoins", INT_MAX - 3);
    win();
    EXPECT_EQ(store().getInt("UnlockLevel"), 3);
    EXPECT_EQ(store().getInt("PlayerCoins"), INT_MAX) << "the level's reward holds at the limit";
}

}  // namespace
