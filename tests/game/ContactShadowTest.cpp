// The soft patch under the ridden bike: on the ground under it, turned with its heading, fading
// as it rises and hidden with nothing under it or no bike at all.
#include "Scripts/ContactShadow.h"
#include "Scripts/GameConstant.h"
#include "app/Runner.h"
#include "engine/core/Json.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Angles.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

namespace {

struct ContactShadowScene : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    engine::SceneObject* bike = nullptr;
    engine::SceneObject* patch = nullptr;

    // A 20 m ground box with its top at y = 0.5, a kinematic "Player" bike, and the patch.
    void SetUp() override {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        rt->spawnFromJson(engine::Json::parse(R"({"objects": [
          {"name": "Ground", "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
          {"name": "Bike", "tag": "Player", "position": [2, 1.0, 3], "rotation": [0, 90, 0], "components": [
            {"type": "RigidBody", "fields": {"isKinematic": true}},
            {"type": "BoxCollider", "fields": {"size": [0.4, 0.8, 1.6]}}]},
          {"name": "BikeShadow", "template": "BikeShadow"}
        ]})"),
                          "contact shadow test");
        bike = rt->find("Bike");
        patch = rt->find("BikeShadow");
        ASSERT_TRUE(bike && patch);
        frames();
    }
    void TearDown() override { rt.reset(); }
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) rt->frame(0.02f);
    }
    engine::MeshRenderer& renderer() { return *patch->getComponent<engine::MeshRenderer>(); }
    ContactShadow& shadow() { return *patch->getComponent<ContactShadow>(); }
    void moveBike(const engine::Vec3& p) {
        bike->transform().setPosition(p);
        frames();
    }
};

TEST_F(ContactShadowScene, LiesOnTheGroundUnderTheBikeAlongItsHeading) {
    const engine::Vec3 p = patch->transform().position();
    EXPECT_NEAR(p.x, 2, 1e-3f);
    EXPECT_NEAR(p.z, 3, 1e-3f);
    EXPECT_NEAR(p.y, 0.5f + shadow().lift, 1e-3f) << "just above the ground's top, not at the bike";
    // Its length (local z) runs along the bike, which faces +x.
    const engine::Vec3 along = patch->transform().rotation() * engine::Vec3(0, 0, 1);
    EXPECT_NEAR(along.x, 1, 1e-3f);
    EXPECT_NEAR(patch->transform().localScale().z, shadow().length, 1e-6f);
    EXPECT_NEAR(patch->transform().localScale().x, shadow().width, 1e-6f);
    EXPECT_TRUE(renderer().enabled());
    EXPECT_LT(renderer().color().a, 1) << "drawn blended";
    EXPECT_GT(renderer().color().a, 0.5f);
}

TEST_F(ContactShadowScene, FadesAsTheBikeRisesAndHidesWithNothingUnderIt) {
    const float atGround = renderer().color().a;
    moveBike({2, 1.5f, 3});  // 0.5 m higher
    const float higher = renderer().color().a;
    EXPECT_LT(higher, atGround);
    EXPECT_GT(higher, 0);
    moveBike({2, 0.5f + shadow().fadeHeight + 0.2f, 3});
    EXPECT_FALSE(renderer().enabled()) << "too high: gone";
    moveBike({40, 1.0f, 3});
    EXPECT_FALSE(renderer().enabled()) << "off the ground's edge";
    moveBike({2, 1.0f, 3});
    EXPECT_TRUE(renderer().enabled()) << "back over the ground";
    rt->destroy(*bike);
    frames();
    EXPECT_FALSE(renderer().enabled()) << "no bike";
}

}  // namespace
