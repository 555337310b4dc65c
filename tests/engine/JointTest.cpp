// Joints: the hinge's angle, limits and spring, the ball joint's cone, bodies joined not
// colliding, and save and restore.
#include "PhysicsFixture.h"
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::test {

namespace {

struct JointTest : PhysicsFixture {
    RigidBody* top = nullptr;
    SceneObject* bar = nullptr;

    // A held block at 2 m and a 1 kg bar hanging 0.5 m below it, jointed at the block's centre.
    template <class J, class Setup>
    J& hanging(Setup setup) {
        SceneObject& t = box("top", {0, 2, 0}, {0.2f, 0.2f, 0.2f}, 1);
        top = t.getComponent<RigidBody>();
        top->setKinematic(true);
        bar = &rt.createObject("bar");
        bar->setActive(false);
        bar->transform().setPosition({0, 1.5f, 0});
        bar->addComponent<BoxCollider>().setSize({0.1f, 1, 0.1f});
        bar->addComponent<RigidBody>();
        J& j = bar->addComponent<J>();
        j.connectedBody = Ref<RigidBody>(top, top->lifeToken());
        j.anchor = {0, 0.5f, 0};
        setup(j);
        bar->setActive(true);
        return j;
    }
    // Degrees the bar has swung about x from hanging straight down (positive: its foot goes back, −z).
    float swingAboutX() const {
        const Vec3 down = bar->transform().rotation() * Vec3(0, -1, 0);
        return glm::degrees(std::atan2(-down.z, -down.y));
    }
};

}  // namespace

TEST_F(JointTest, HingeAngleFollowsTheRightHandAboutItsAxisAndStopsAtItsLimits) {
    HingeJoint& j = hanging<HingeJoint>([](HingeJoint& h) {
        h.axis = {1, 0, 0};
        h.useLimits = true;
        h.minAngle = 0;
        h.maxAngle = 40;
    });
    steps(1);
    ASSERT_TRUE(j.isBuilt());
    EXPECT_NEAR(j.angle(), 0, 0.5f);
    // Without gravity and pushed towards positive angles (the foot swings back, −z), it stops at 40°.
    bar->getComponent<RigidBody>()->setUseGravity(false);
    bar->getComponent<RigidBody>()->setAngularVelocity({3, 0, 0});
    steps(100);
    EXPECT_NEAR(j.angle(), swingAboutX(), 1.0f);
    EXPECT_GT(j.angle(), 5);
    EXPECT_LT(j.angle(), 41.5f);
    // Pushed the other way it cannot pass 0.
    bar->getComponent<RigidBody>()->setAngularVelocity({-8, 0, 0});
    for (int i = 0; i < 50; ++i) {
        steps(1);
        EXPECT_GT(j.angle(), -1.5f);
    }
    // The anchor holds throughout.
    EXPECT_LT(glm::distance(bar->transform().transformPoint(j.anchor), Vec3(0, 2, 0)), 0.01f);
}

TEST_F(JointTest, HingeSpringPullsTowardsItsTarget) {
    HingeJoint& j = hanging<HingeJoint>([](HingeJoint& h) {
        h.axis = {0, 0, 1};
        h.useSpring = true;
        h.spring = 40;
        h.damper = 4;
        h.targetPosition = 30;
    });
    // Without gravity only the spring turns the bar.
    bar->getComponent<RigidBody>()->setUseGravity(false);
    steps(300);
    EXPECT_NEAR(j.angle(), 30, 1.0f);
}

TEST_F(JointTest, ConeKeepsTheBarInsideItsSwingAndTheJoinedBodiesDoNotCollide) {
    ConeTwistJoint& j = hanging<ConeTwistJoint>([](ConeTwistJoint& c) {
        c.axis = {0, -1, 0};
        c.swingLimit1 = c.swingLimit2 = 30;
        c.twistLimit = 10;
    });
    // The bar overlaps the block at the joint; joined, the two do not push each other apart.
    bar->getComponent<RigidBody>()->setAngularVelocity({0, 0, 6});
    float most = 0;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        const Vec3 down = bar->transform().rotation() * Vec3(0, -1, 0);
        most = std::max(most, glm::degrees(std::acos(std::clamp(-down.y, -1.0f, 1.0f))));
    }
    EXPECT_GT(most, 10);
    EXPECT_LT(most, 34);
    EXPECT_LT(glm::distance(bar->transform().transformPoint(j.anchor), Vec3(0, 2, 0)), 0.01f);
}

TEST_F(JointTest, RestoringBodiesAndJointsReplaysTheSameMotion) {
    HingeJoint& j = hanging<HingeJoint>([](HingeJoint& h) { h.axis = {1, 0, 0}; });
    RigidBody& b = *bar->getComponent<RigidBody>();
    b.setAngularVelocity({2, 0, 0});
    steps(10);
    const RigidBodyState body = b.saveState();
    const JointState joint = j.saveState();
    auto run = [&] {
        b.restoreState(body);
        j.restoreState(joint);
        steps(40);
        return b.saveState();
    };
    const RigidBodyState first = run();
    const RigidBodyState second = run();
    EXPECT_EQ(first.pose.position, second.pose.position);
    EXPECT_EQ(first.pose.rotation, second.pose.rotation);
    EXPECT_EQ(first.angularVelocity, second.angularVelocity);
}

TEST_F(JointTest, ABodyThatDetectsNoCollisionsFallsThroughTheGroundAndRaysMissIt) {
    groundBox(0);
    SceneObject& ghost = box("ghost", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 1);
    ghost.getComponent<RigidBody>()->setDetectCollisions(false);
    RaycastHit hit;
    EXPECT_TRUE(rt.system<engine::PhysicsWorld>().raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.rigidBody, nullptr);
    steps(100);
    EXPECT_LT(ghost.transform().position().y, -1);
}

TEST_F(JointTest, BadJointSettingsAreRefused) {
    HingeJoint h;
    h.useLimits = true;
    h.minAngle = 50;
    h.maxAngle = 10;
    EXPECT_NE(h.validate(), "");
    ConeTwistJoint c;
    c.axis = {0, 0, 0};
    EXPECT_NE(c.validate(), "");
    c.axis = {0, 1, 0};
    c.twistLimit = -5;
    EXPECT_NE(c.validate(), "");
    c.twistLimit = 5;
    c.solverIterations = -1;
    EXPECT_NE(c.validate(), "");
    EXPECT_EQ(HingeJoint().validate(), "");
}

}  // namespace engine::test
