#include "BikeRig.h"

#include "engine/math/Angles.h"
#include "engine/render/MeshRenderer.h"
#include "kestrelrig/Scripts/BikeSkid.h"
#include "kestrelrig/Scripts/SkidMarksDestr.h"

using engine::Vec3;

namespace {

const engine::Json kSkid =
    engine::Json::parse(R"([{"type": "BikeSkid", "fields": {"skidMarkDecal": {"template": "SkidMark"}}}])");

struct Skid : rig::Fixture {
    BikeSkid* skid = nullptr;
    void SetUp() override {
        rig::Fixture::SetUp();
        start(rig::bikeScene(kSkid));
        skid = obj("rigid_bike").getComponent<BikeSkid>();
        bike->bikeSpeed = 30;
        frames(2);  // started, and the wheels have found the ground
        ASSERT_TRUE(front().isGrounded());
    }
    std::vector<engine::SceneObject*> marks() const {
        std::vector<engine::SceneObject*> out;
        for (SkidMarksDestr* m : rt->componentsOfType<SkidMarksDestr>()) out.push_back(&m->object());
        return out;
    }
    void moveBikeTo(Vec3 p) { obj("rigid_bike").transform().setPosition(p); }
    static Vec3 forwardOf(const engine::SceneObject& o) { return o.transform().rotation() * engine::kForward; }
};

TEST_F(Skid, FirstContactOnlyRecordsThenOneMarkPerStepAlignedToThePreviousOne) {
    // A step uses the contact the previous step found: the first one records (0, 0, -0.7) while
    // the bike moves on along +z.
    setRearStiffness(0.3f);
    moveBikeTo({0, 0.4f, 1});
    frames(1);
    EXPECT_TRUE(marks().empty());
    EXPECT_NEAR(glm::distance(skid->lastSkidMarkPos, Vec3(0, 0.02f, -0.7f)), 0, 1e-5f);

    frames(1);
    auto m = marks();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->name, "SkidMark(Clone)");
    EXPECT_NEAR(glm::distance(m[0]->transform().position(), Vec3(0, 0.02f, 0.3f)), 0, 1e-5f);
    // Turned back along the trail, towards the previous mark.
    EXPECT_NEAR(glm::dot(forwardOf(*m[0]), Vec3(0, 0, -1)), 1, 1e-5f);
    EXPECT_EQ(m[0]->transform().localScale(), Vec3(1));

    frames(3);
    EXPECT_EQ(marks().size(), 4u);  // no distance threshold
}

TEST_F(Skid, ThresholdsOfBothWheels) {
    struct Case {
        const char* what;
        float speed, rearStiffness, frontTorque;
        size_t marksIn3Steps;
    } cases[] = {
        {"rear stiffness exactly 0.5", 30, 0.5f, 0, 0},
        {"rear stiffness just below 0.5", 30, 0.49f, 0, 3},
        {"speed exactly 1", 1, 0.1f, 1000, 0},
        {"front torque just below the brake power", 30, 1, 999, 0},
        {"front torque equal to the brake power", 30, 1, 1000, 3},
        {"both wheels", 30, 0.1f, 1000, 6},
    };
    for (const Case& c : cases) {
        start(rig::bikeScene(kSkid));
        skid = obj("rigid_bike").getComponent<BikeSkid>();
        bike->bikeSpeed = c.speed;
        setRearStiffness(c.rearStiffness);
        front().brakeTorque = c.frontTorque;
        skid->lastSkidMarkPos = {0, 0.02f, -50};  // a trail already exists
        frames(2);                                // the first step has no contact yet
        const size_t before = marks().size();
        frames(3);
        EXPECT_EQ(marks().size() - before, c.marksIn3Steps) << c.what;
    }
}

TEST_F(Skid, FrontMarksAreSmallerAndTurnTowardsTheRearMarkOfTheSameStep) {
    setRearStiffness(0.1f);
    front().brakeTorque = 1000;
    frames(1);  // rear records, front marks towards it
    auto m = marks();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(glm::dot(forwardOf(*m[0]), Vec3(0, 0, -1)), 1, 1e-5f);
    EXPECT_EQ(m[0]->transform().localScale(), Vec3(0.6f));
    EXPECT_NEAR(glm::distance(skid->lastSkidMarkPos, Vec3(0, 0.02f, 0.7f)), 0, 1e-5f);
}

TEST_F(Skid, ANewSkidPointsBackAtTheLastMarkOfThePreviousOne) {
    setRearStiffness(0.1f);
    frames(2);
    setRearStiffness(1);  // the skid ends, the bike rides on to the side
    moveBikeTo({40, 0.4f, 0});
    frames(3);
    const size_t before = marks().size();
    setRearStiffness(0.1f);
    frames(1);
    auto m = marks();
    ASSERT_EQ(m.size(), before + 1);  // no fresh start: the old trail is remembered
    EXPECT_NEAR(glm::dot(forwardOf(*m.back()), Vec3(-1, 0, 0)), 1, 1e-5f);
}

TEST_F(Skid, MarksFadePerFrameAndGoAfterThreeSecondsOfGameTime) {
    setRearStiffness(0.1f);
    frames(2);
    setRearStiffness(1);
    auto m = marks();
    ASSERT_EQ(m.size(), 1u);
    engine::MeshRenderer* r = m[0]->getComponentInChildren<engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    const float alpha0 = r->color().a;
    // The template's own colour is untouched: each mark fades its own material.
    const engine::MeshRenderer* tmpl = rt->templateObject("SkidMark").getComponentInChildren<engine::MeshRenderer>();

    // Frozen ride: no steps, no new marks, no destroy; the fade goes on per frame.
    rt->time().timeScale = 0;
    setRearStiffness(0.1f);
    frames(400);
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_NEAR(r->color().a, alpha0 - 400 * 0.001f, 1e-4f);
    EXPECT_EQ(tmpl->color().a, alpha0);
    setRearStiffness(1);
    rt->time().timeScale = 1;

    // Three seconds of game time after its spawn, at 60 frames per second.
    frames(178, 1.0f / 60);
    EXPECT_EQ(marks().size(), 1u);
    frames(4, 1.0f / 60);
    EXPECT_TRUE(marks().empty());
}

}  // namespace
