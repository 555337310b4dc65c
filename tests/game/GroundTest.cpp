// Ground triggers keep the ride's isgrounded flag: colliders tagged "Player" set it while they
// stay in a trigger and clear it when they leave; other colliders change nothing.
#include "GameFixture.h"
#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "Scripts/Ground.h"
#include "app/Runner.h"
#include "engine/core/Json.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"

#include "engine/core/Runtime.h"
#include <gtest/gtest.h>

namespace {

struct GroundTriggers : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;

    // Two triggers overlapping between x = 1 and x = 2, a kinematic probe tagged "Player" and an
    // untagged one, both far away.
    void SetUp() override {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        rt->spawnFromJson(engine::Json::parse(R"({"objects": [
          {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
          {"name": "GroundA", "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 2, 4]}}, {"type": "Ground"}]},
          {"name": "GroundB", "position": [3, 0, 0], "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 2, 4]}}, {"type": "Ground"}]},
          {"name": "Bike", "tag": "Player", "position": [-20, 0, 0], "components": [
            {"type": "RigidBody", "fields": {"isKinematic": true}},
            {"type": "BoxCollider", "fields": {"size": [0.4, 0.4, 0.4]}}]},
          {"name": "Prop", "position": [-20, 0, 10], "components": [
            {"type": "RigidBody", "fields": {"isKinematic": true}},
            {"type": "BoxCollider", "fields": {"size": [0.4, 0.4, 0.4]}}]}
        ]})"),
                          "ground test");
        step();
    }
    void TearDown() override { rt.reset(); }

    void step(int n = 1) {
        for (int i = 0; i < n; ++i) rt->frame(0.02f);  // one physics step a frame
    }
    void place(const char* name, float x, float z = 0) { rt->find(name)->transform().setPosition({x, 0, z}); }
    bool grounded() const { return GameManager::instance(*rt)->isgrounded; }
};

TEST_F(GroundTriggers, FollowsThePlayerInAndOut) {
    EXPECT_FALSE(grounded());
    place("Bike", -1);
    step();  // the step it enters
    step();  // the first step it stays
    EXPECT_TRUE(grounded());
    step(5);
    EXPECT_TRUE(grounded());
    place("Bike", -20);
    step();
    EXPECT_FALSE(grounded());
    step(3);
    EXPECT_FALSE(grounded());
}

TEST_F(GroundTriggers, UntaggedCollidersChangeNothing) {
    place("Prop", -1);
    step(3);
    EXPECT_FALSE(grounded());
    GameManager::instance(*rt)->isgrounded = true;
    place("Prop", -20, 10);
    step(2);
    EXPECT_TRUE(grounded());
}

// Events of a step go out in the triggers' order, so leaving the later of two overlapping
// triggers is seen: the flag is clear after that step and set again by the next one.
TEST_F(GroundTriggers, LeavingOneOfTwoOverlappingTriggersClearsTheFlagForAStep) {
    place("Bike", 1.5f);  // inside both
    step(2);
    ASSERT_TRUE(grounded());
    place("Bike", 0);  // out of B, still in A
    step();
    EXPECT_FALSE(grounded());
    step();
    EXPECT_TRUE(grounded());
}

// The ride scene's ground triggers cover every surface a bike can stand on: the whole fenced
// field, road or grass, and the tops of the kicker and the table. Otherwise a bike that crashes
// off the road could never be restarted.
struct RideGround : GameFixture {};

TEST_F(RideGround, TriggersCoverEverySurfaceInsideTheFences) {
    load();
    frames(1);
    std::vector<const engine::BoxCollider*> triggers;
    for (const Ground* g : rt->componentsOfType<Ground>())
        if (const auto* box = g->object().getComponent<engine::BoxCollider>(); box && box->isTrigger())
            triggers.push_back(box);
    ASSERT_FALSE(triggers.empty());
    auto covered = [&](engine::Vec3 p) {
        for (const engine::BoxCollider* box : triggers) {
            const engine::Vec3 local = box->transform().inverseTransformPoint(p) - box->center();
            if (glm::all(glm::lessThanEqual(glm::abs(local), box->size() / 2.0f))) return true;
        }
        return false;
    };
    // Just inside the fences (x -250..350, z -300..600), every 4 m, and the middle of each feature.
    std::vector<engine::Vec2> spots;
    for (float x = -249; x <= 349; x += 4)
        for (float z = -299; z <= 599; z += 4) spots.push_back({x, z});
    for (const char* feature : {"kicker", "table_up", "table_top", "table_down"}) {
        const engine::Vec3 p = rt->find(feature)->transform().position();
        spots.push_back({p.x, p.z});
    }
    int misses = 0;
    for (const engine::Vec2 xz : spots) {
        engine::RaycastHit hit;
        ASSERT_TRUE(rt->system<engine::PhysicsWorld>().raycast({xz.x, 30, xz.y}, {0, -1, 0}, 60, hit))
            << xz.x << ", " << xz.y;
        // Where a bike's wheels and frame sit on that surface.
        if (!covered(hit.point + engine::Vec3(0, 0.3f, 0)) && misses++ < 5)
            ADD_FAILURE() << "no ground trigger over " << hit.collider->object().name << " at " << hit.point.x << ", "
                          << hit.point.y << ", " << hit.point.z;
    }
    EXPECT_EQ(misses, 0);
}

}  // namespace
