/*
 * Drives rigid bodies through fixed steps of 0.02 s and compares the outcome with values worked
 * out by hand. A test builds objects from colliders and a RigidBody, advances the world with
 * steps, then reads the result from the Transform or the body. Changes made to either between two
 * steps must be taken up by the next one. Tests that loop over cases make a separate PhysicsScene
 * for each, so that grounds and bodies of different cases never meet.
 */
#include "PhysicsFixture.h"

#include "engine/math/Angles.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace engine::test {
namespace {

using PhysicsBody = PhysicsFixture;

TEST_F(PhysicsBody, FallingShapesComeToRestOnTheGround) {
    struct Case {
        const char* name;
        bool meshGround;
        float restHeight;  // m, of the object's origin
        bool rolls;        // nothing stops a lying capsule rolling once it has been nudged
    } cases[] = {{"box on box", false, 0.5f, false},
                 {"sphere on mesh", true, 0.5f, false},
                 {"capsule across on box", false, 0.5f, true},
                 {"lying capsule on mesh", true, 0.4f, true}};
    for (const Case& c : cases) {
        PhysicsScene scene;
        if (c.meshGround)
            scene.groundMesh(0, 9);
        else
            scene.groundBox(0, 20);
        SceneObject& o = scene.rt.createObject(c.name);
        o.transform().setPosition({0.3f, 3, -0.2f});
        const std::string name = c.name;
        // The first word of the case name picks the collider. "lying capsule" does not start with
        // "capsule", so each case gets exactly one.
        if (name.starts_with("box")) o.addComponent<BoxCollider>();
        if (name.starts_with("sphere")) o.addComponent<SphereCollider>();
        if (name.starts_with("capsule")) o.addComponent<CapsuleCollider>().setDirection(0);  // radius 0.5
        if (name.starts_with("lying")) {
            auto& cap = o.addComponent<CapsuleCollider>();
            cap.setRadius(0.4f);
            cap.setDirection(2);
        }
        RigidBodySettings s;
        s.mass = 10;
        RigidBody& rb = o.addComponent<RigidBody>(s);
        scene.steps(150);  // 3 s

        EXPECT_NEAR(o.transform().position().y, c.restHeight, 0.01f) << c.name;
        EXPECT_LT(std::fabs(rb.velocity().y), 0.01f) << c.name;
        // A rolling capsule keeps its height but may wander along the ground, so position and
        // speed in the plane are checked only for the shapes that stay put.
        if (c.rolls) continue;
        EXPECT_NEAR(o.transform().position().x, 0.3f, 0.01f) << c.name;
        EXPECT_LT(glm::length(rb.velocity()), 0.01f) << c.name;
        EXPECT_LT(glm::length(rb.angularVelocity()), 0.05f) << c.name;
    }
}

// A limb built as a row of balls, dropped on the ground: on a contact spring it sags a fraction
// of a millimetre into the ground and lies still; the sleep speeds decide whether it may sleep.
TEST_F(PhysicsBody, ARowOfBallsOnAContactSpringSleepsOnTheGround) {
    struct Case {
        const char* name;
        float sleepVelocity;  // m/s
        bool sleeps;
    } cases[] = {{"ragdoll sleep speeds", 0.5f, true}, {"no sleep speed", 0, false}};
    for (const Case& c : cases) {
        PhysicsScene scene;
        scene.groundBox(0, 10);
        SceneObject& limb = scene.rt.createObject("limb");
        limb.transform().setPosition({0, 0.3f, 0});
        for (int i = 0; i < 5; ++i) {
            auto& ball = limb.addComponent<SphereCollider>();
            ball.setRadius(0.05f);
            // The centres lie at x = -0.2, -0.1, 0, 0.1 and 0.2; with a radius of 0.05 each ball
            // just touches its neighbours.
            ball.setCenter({-0.2f + 0.1f * static_cast<float>(i), 0, 0});
        }
        RigidBodySettings s;
        s.mass = 2;
        s.canSleep = true;
        s.sleepVelocity = c.sleepVelocity;
        s.sleepAngularVelocity = 2 * c.sleepVelocity;
        s.contactStiffness = 10000;
        s.contactDamping = 1500;
        RigidBody& rb = limb.addComponent<RigidBody>(s);
        scene.steps(150);  // 3 s
        EXPECT_EQ(rb.isSleeping(), c.sleeps) << c.name;
        // Rigid contacts hold the balls' bottoms at 0 to a hundredth of a millimetre.
        const float sag = 0.05f - limb.transform().position().y;
        // The lower bound of 0.1 mm shows that the contact spring gives way at all, the upper one
        // of 2 mm that it still carries the limb.
        EXPECT_GT(sag, 0.0001f) << c.name;
        EXPECT_LT(sag, 0.002f) << c.name;
        EXPECT_LT(glm::length(rb.velocity()), 0.01f) << c.name;
    }
}

TEST_F(PhysicsBody, DragDividesVelocityEveryStep) {
    RigidBodySettings s;
    s.mass = 3;
    s.useGravity = false;
    s.drag = 2;
    s.angularDrag = 5;
    SceneObject& o = rt.createObject("Ball");
    o.addComponent<SphereCollider>();
    RigidBody& rb = o.addComponent<RigidBody>(s);
    rb.setVelocity({10, 0, -4});
    rb.setAngularVelocity({0, 6, 0});  // about a ball's axis: no gyroscopic coupling
    steps(25);
    // Each step divides the velocity by 1 + dt · drag. Over 25 steps that leaves 1.04^-25, about
    // 0.375, of the linear speed and 1.1^-25, about 0.092, of the spin, so 10 m/s falls to about
    // 3.75.
    const float linear = std::pow(1 + 0.02f * 2, -25.0f);
    const float angular = std::pow(1 + 0.02f * 5, -25.0f);
    EXPECT_NEAR(rb.velocity().x, 10 * linear, 1e-4f);
    EXPECT_NEAR(rb.velocity().z, -4 * linear, 1e-4f);
    EXPECT_NEAR(rb.angularVelocity().y, 6 * angular, 1e-4f);
}

TEST_F(PhysicsBody, DragWithGravityFallsAtTerminalSpeed) {
    // v ← (v + g·dt) / (1 + dt·drag) settles where drag·v = g.
    RigidBodySettings s;
    s.drag = 4;
    SceneObject& o = rt.createObject("Feather");
    o.addComponent<SphereCollider>();
    RigidBody& rb = o.addComponent<RigidBody>(s);
    steps(200);
    // One step at this speed adds 9.81 · 0.02 = 0.1962 and divides by 1.08: (2.4525 + 0.1962) /
    // 1.08 is 2.4525 again. After 200 steps the remaining difference is far below the tolerance.
    EXPECT_NEAR(rb.velocity().y, -9.81f / 4, 1e-3f);
}

TEST_F(PhysicsBody, InertiaComesFromTheCollidersAndStaysWhenTheCentreMoves) {
    SceneObject& o = rt.createObject("Slab");
    o.transform().setPosition({0, 5, 0});
    o.addComponent<BoxCollider>().setSize({2, 1, 4});
    RigidBodySettings s;
    s.mass = 12;
    s.useGravity = false;
    // Without angular drag the single torque step below gives exactly torque / inertia · dt.
    s.angularDrag = 0;
    RigidBody& rb = o.addComponent<RigidBody>(s);
    // For sides 2, 1 and 4 and a mass of 12 the factor m/12 is 1, which leaves 1 + 16, 4 + 16 and
    // 4 + 1.
    const Vec3 expected(17, 20, 5);  // m/12 · (b² + c², a² + c², a² + b²)
    EXPECT_NEAR(glm::distance(rb.inertiaTensor(), expected), 0, 1e-4f);
    EXPECT_EQ(rb.centerOfMass(), Vec3(0));

    const Vec3 before = o.transform().position();
    rb.setCenterOfMass({0.3f, -0.4f, 0.5f});
    // Moving the centre must not work the tensor out anew about the new point, hence the exact
    // comparison.
    EXPECT_EQ(rb.inertiaTensor(), expected);
    EXPECT_EQ(o.transform().position(), before) << "the object stays put";
    EXPECT_NEAR(glm::distance(rb.worldCenterOfMass(), before + Vec3(0.3f, -0.4f, 0.5f)), 0, 1e-5f);

    // The body turns as the tensor says: one step of 17 N·m about x gives 0.02 rad/s.
    rb.addTorque({17, 0, 0});
    steps(1);
    EXPECT_NEAR(rb.angularVelocity().x, 0.02f, 1e-5f);
    // ...about the new centre, which therefore does not move.
    EXPECT_NEAR(glm::distance(rb.worldCenterOfMass(), before + Vec3(0.3f, -0.4f, 0.5f)), 0, 1e-4f);

    // A tensor set by hand holds too.
    rb.setInertiaTensor({1, 2, 3});
    // Moving the centre again would show up here if it replaced the tensor given by hand with one
    // taken from the colliders.
    rb.setCenterOfMass({0, 0, 0});
    EXPECT_EQ(rb.inertiaTensor(), Vec3(1, 2, 3));
}

TEST_F(PhysicsBody, MovingTheCentreOfMassKeepsTheShapesWhereTheyAre) {
    groundBox();
    SceneObject& o = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    RigidBody& rb = *o.getComponent<RigidBody>();
    steps(20);
    // Puts the centre just above the crate's bottom face. If the shape moved along with it, the
    // crate would come to rest about 0.45 m away from its proper height.
    rb.setCenterOfMass({0, -0.45f, 0});
    steps(50);
    EXPECT_NEAR(o.transform().position().y, 0.5f, 0.005f);
    EXPECT_NEAR(o.transform().position().x, 0.0f, 0.005f);
}

TEST_F(PhysicsBody, CentreOfMassFromCollidersOnChildren) {
    SceneObject& o = rt.createObject("Dumbbell");
    o.transform().setPosition({0, 5, 0});
    SceneObject& left = rt.createObject("Left", &o);
    left.transform().setLocalPosition({-1, 0, 0});
    left.addComponent<SphereCollider>().setRadius(0.5f);
    SceneObject& right = rt.createObject("Right", &o);
    right.transform().setLocalPosition({2, 0, 0});
    right.addComponent<SphereCollider>().setRadius(0.5f);
    RigidBody& rb = o.addComponent<RigidBody>();  // added last: takes over the children's colliders
    // The balls are equal in size and so in mass, which puts the centre midway between -1 and 2.
    EXPECT_NEAR(glm::distance(rb.centerOfMass(), Vec3(0.5f, 0, 0)), 0, 1e-5f);
    // Two balls of 0.5 kg 1.5 m either side of the centre: 2·0.5·1.5² plus their own 0.05 each.
    EXPECT_NEAR(rb.inertiaTensor().y, 2.25f + 0.1f, 1e-4f);
    // Both balls lie on the x axis, so their distance from the centre adds nothing about x and
    // only their own 2 · 0.05 remains.
    EXPECT_NEAR(rb.inertiaTensor().x, 0.1f, 1e-4f);
}

TEST_F(PhysicsBody, KinematicBodyStaysAndFollowsItsTransform) {
    groundBox();
    SceneObject& k = box("Pusher", {-3, 0.5f, 0}, {1, 1, 1}, 50);
    RigidBody& pusher = *k.getComponent<RigidBody>();
    pusher.setKinematic(true);
    k.transform().setPosition({-3, 2, 0});  // in the air: gravity does nothing to it
    steps(30);
    EXPECT_EQ(k.transform().position(), Vec3(-3, 2, 0));
    EXPECT_EQ(pusher.velocity(), Vec3(0));

    SceneObject& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    k.transform().setPosition({-3, 0.5f, 0});
    steps(10);
    // Slide the kinematic body through the crate's place: it shoves the crate along.
    for (int i = 0; i < 100; ++i) {
        // The Transform is moved 0.04 m before each step of 0.02 s, which is the 2 m/s expected of
        // the body's velocity below.
        k.transform().setPosition({-3 + 0.04f * static_cast<float>(i), 0.5f, 0});
        steps(1);
    }
    EXPECT_NEAR(k.transform().position().x, -3 + 0.04f * 99, 1e-5f);
    // The pusher's centre ends at 0.96. A crate standing clear in front of it would be centred at
    // 1.96 or beyond, so 1.3 leaves slack for overlap and tilting.
    EXPECT_GT(crate.transform().position().x, 1.3f);
    EXPECT_NEAR(pusher.velocity().x, 2.0f, 0.01f) << "its velocity follows the Transform's motion";
}

TEST_F(PhysicsBody, BecomingKinematicStopsAFallingBody) {
    SceneObject& o = box("Faller", {0, 10, 0}, {1, 1, 1}, 2);
    RigidBody& rb = *o.getComponent<RigidBody>();
    steps(20);
    // Makes sure the body is really falling, at about 3.9 m/s after 0.4 s; otherwise the checks
    // for a standstill would prove nothing.
    ASSERT_LT(rb.velocity().y, -3);
    const float height = o.transform().position().y;
    rb.setKinematic(true);
    steps(20);
    EXPECT_EQ(o.transform().position().y, height);
    EXPECT_EQ(rb.velocity(), Vec3(0));
    // The speed from before the switch must not come back: one step from rest gives 9.81 · 0.02 =
    // 0.196 m/s, not some 4 m/s.
    rb.setKinematic(false);
    steps(1);
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.02f, 1e-4f) << "falls again from rest";
}

TEST_F(PhysicsBody, MovingTheTransformTeleportsAndKeepsVelocity) {
    SceneObject& o = box("Drifter", {0, 5, 0}, {1, 1, 1}, 1);
    RigidBody& rb = *o.getComponent<RigidBody>();
    rb.setUseGravity(false);
    rb.setVelocity({1, 0, 0});
    steps(10);
    EXPECT_NEAR(o.transform().position().x, 0.2f, 1e-5f);
    // A jump of the Transform is a teleport for a dynamic body: the 10 m are not turned into
    // speed, unlike the motion of a kinematic body. The turn does not redirect the velocity
    // either, which stays along world x.
    o.transform().setPosition({10, 5, 0});
    o.transform().setRotation(euler(0, 90, 0));
    steps(10);
    EXPECT_NEAR(o.transform().position().x, 10.2f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-6f);
    EXPECT_NEAR(o.transform().eulerAngles().y, 90, 1e-3f);

    // Moving a parent moves the body with it.
    SceneObject& holder = rt.createObject("Holder");
    o.transform().setParent(&holder);
    holder.transform().setPosition({0, 100, 0});
    steps(1);
    EXPECT_NEAR(o.transform().position().y, 105, 1e-3f);
}

TEST_F(PhysicsBody, DisplayPoseBlendsTheLastTwoSteps) {
    SceneObject& o = box("Mover", {0, 5, 0}, {1, 1, 1}, 1);
    RigidBody& rb = *o.getComponent<RigidBody>();
    rb.setUseGravity(false);
    rb.setVelocity({0, 0, 5});
    steps(3);
    EXPECT_EQ(rb.displayPose(0.5f).position, o.transform().position()) << "interpolation is off";
    rb.setInterpolate(true);
    // Blending needs a pose from before and one from after a step, so a step is taken once
    // interpolation is on.
    steps(1);
    const float z = o.transform().position().z;
    EXPECT_NEAR(rb.displayPose(1).position.z, z, 1e-6f);
    EXPECT_NEAR(rb.displayPose(0).position.z, z - 0.1f, 1e-5f);
    // At 5 m/s the last step covered 0.1 m. A blend of 0 gives its start and 1 its end, so 0.25
    // lies 0.075 m before the end.
    EXPECT_NEAR(rb.displayPose(0.25f).position.z, z - 0.075f, 1e-5f);
}

TEST_F(PhysicsBody, FreezeRotationIgnoresTorqueAndOffCentreHits) {
    SceneObject& o = box("Block", {0, 5, 0}, {1, 1, 1}, 1);
    RigidBody& rb = *o.getComponent<RigidBody>();
    rb.setFreezeRotation(true);
    rb.addTorque({0, 50, 0});
    // Applied 1 m beside the centre, this force would also turn the block. Only the turning may be
    // dropped: 10 N on 1 kg adds 0.2 m/s in a single step, well over the 0.1 checked below.
    rb.addForceAtPosition({0, 0, 10}, o.transform().position() + Vec3(1, 0, 0));
    steps(5);
    EXPECT_EQ(rb.angularVelocity(), Vec3(0));
    EXPECT_EQ(o.transform().rotation(), identityQuat());
    EXPECT_GT(rb.velocity().z, 0.1f);
}

TEST_F(PhysicsBody, SceneFileSetsFields) {
    const Json scene = Json::parse(R"({"objects": [
      {"name": "Bike", "position": [0, 3, 0], "components": [
         {"type": "RigidBody", "fields": {"mass": 200, "drag": 0.1, "angularDrag": 7, "interpolate": true,
                                          "centerOfMass": [0, -0.4, 0.1], "inertiaTensor": null}},
         {"type": "BoxCollider", "fields": {"size": [0.4, 0.5, 1.6], "center": [0, 0.2, 0], "friction": 0.9}}],
       "children": [
         {"name": "coll_front_wheel", "position": [0, 0, 0.7], "components": [
            {"type": "PhysicsWheel", "fields": {"radius": 0.31, "suspensionDistance": 0.15,
               "suspensionSpring": {"spring": 35000, "damper": 4000, "targetPosition": 0.5},
               "sidewaysFriction": {"stiffness": 0.5}, "motorTorque": 0}}]}]}]})");
    rt.spawnFromJson(scene, "test scene");
    SceneObject* bike = rt.find("Bike");
    ASSERT_NE(bike, nullptr);
    RigidBody& rb = *bike->getComponent<RigidBody>();
    EXPECT_EQ(rb.mass(), 200);
    EXPECT_TRUE(rb.interpolate());
    EXPECT_NEAR(rb.centerOfMass().y, -0.4f, 1e-6f);
    EXPECT_EQ(bike->getComponent<BoxCollider>()->size(), Vec3(0.4f, 0.5f, 1.6f));
    PhysicsWheel& wheel = *bike->transform().find("coll_front_wheel")->getComponent<PhysicsWheel>();
    EXPECT_EQ(wheel.radius(), 0.31f);
    EXPECT_EQ(wheel.suspensionSpring().damper, 4000);
    EXPECT_EQ(wheel.sidewaysFriction().stiffness, 0.5f);
    EXPECT_EQ(wheel.sidewaysFriction().extremumSlip, PhysicsWheelSettings{}.sidewaysFriction.extremumSlip)
        << "keys left out keep their defaults";

    const TypeInfo* info = rt.registry().find("RigidBody");
    ASSERT_NE(info, nullptr);
    // These are values of the running body and are not set in the scene above, yet the type
    // registry must still offer them by name.
    for (const char* watched : {"velocity", "angularVelocity", "worldCenterOfMass"})
        EXPECT_NE(info->field(watched), nullptr) << watched;

    // Bad data is refused with a message.
    const Json bad = Json::parse(R"({"objects": [{"name": "X", "components": [
         {"type": "PhysicsWheel", "fields": {"forwardFriction": {"extremumSlip": 0.5, "asymptoteSlip": 0.2}}}]}]})");
    // The asymptote slip of 0.2 lies before the extremum slip of 0.5, an order the friction curve
    // does not accept.
    EXPECT_THROW(rt.spawnFromJson(bad, "bad scene"), SceneError);
    const Json unknown = Json::parse(R"({"objects": [{"name": "Y", "components": [
         {"type": "PhysicsWheel", "fields": {"suspensionSpring": {"stiffness": 1}}}]}]})");
    // "stiffness" is a key of the friction settings, not of the suspension spring, so it is
    // refused as unknown instead of being skipped.
    EXPECT_THROW(rt.spawnFromJson(unknown, "bad scene"), SceneError);
}

// Still colliders stay out of Bullet's own list of objects (its passes over that list each step
// would only pass them by), yet the bodies keep the order that list would give them with the
// still ones in it: Bullet fills the gap a removal leaves with its last object, and the order of
// the bodies is the order its solver takes them in.
TEST_F(PhysicsBody, BodiesKeepBulletsOrderWhileStillCollidersComeAndGo) {
    groundBox();
    SceneObject& wall = rt.createObject("Wall");
    wall.transform().setPosition({0, 1, 5});
    wall.addComponent<BoxCollider>();
    RigidBody& first = *box("First", {0, 0.5f, 0}, {1, 1, 1}, 1).getComponent<RigidBody>();
    RigidBody& second = *box("Second", {10, 0.5f, 0}, {1, 1, 1}, 1).getComponent<RigidBody>();
    steps(1);
    const btCollisionObjectArray& objects = rt.system<engine::PhysicsWorld>().dynamicsWorld().getCollisionObjectArray();
    // In creation order the full list would be ground, wall, first, second; with the still ones
    // left out, first comes before second.
    ASSERT_EQ(objects.size(), 2) << "the bodies only";
    EXPECT_EQ(objects[0]->getUserPointer(), &first);
    wall.getComponent<BoxCollider>()->setEnabled(false);  // the last object, a body, takes its place
    steps(1);
    ASSERT_EQ(objects.size(), 2);
    // Taking the wall out of ground, wall, first, second moves the last entry into its place:
    // ground, second, first. The bodies alone therefore swap, although neither of them was
    // touched.
    EXPECT_EQ(objects[0]->getUserPointer(), &second);
    EXPECT_EQ(objects[1]->getUserPointer(), &first);
    steps(50);
    EXPECT_NEAR(first.transform().position().y, 0.5f, 0.01f) << "resting on the ground";
}

TEST_F(PhysicsBody, CopiesSimulateOnTheirOwn) {
    groundBox();
    SceneObject& original = box("Crate", {0, 3, 0}, {1, 1, 1}, 5);
    original.getComponent<RigidBody>()->setCenterOfMass({0, -0.2f, 0});
    steps(10);
    // The original is already falling at this point, so the copy's zero velocity further down
    // shows that motion is not copied, while mass and centre of mass are.
    SceneObject& copy = rt.instantiate(original, Vec3(4, 3, 0), identityQuat());
    RigidBody& copied = *copy.getComponent<RigidBody>();
    EXPECT_EQ(copied.mass(), 5);
    EXPECT_NEAR(copied.centerOfMass().y, -0.2f, 1e-6f);
    EXPECT_FALSE(copied.settings().inertiaTensor) << "still worked out from its colliders";
    EXPECT_EQ(copied.velocity(), Vec3(0)) << "velocity is state, not a setting";
    steps(100);
    EXPECT_NEAR(copy.transform().position().y, 0.5f, 0.01f);
    EXPECT_NEAR(copy.transform().position().x, 4, 0.01f);
    EXPECT_NEAR(original.transform().position().x, 0, 0.01f);
}

TEST_F(PhysicsBody, SaveAndRestoreReplaysTheSameMotion) {
    groundBox();
    SceneObject& o = box("Tumbler", {0, 3, 0}, {1, 0.5f, 2}, 4);
    RigidBody& rb = *o.getComponent<RigidBody>();
    rb.setAngularVelocity({1, 2, 3});
    steps(10);
    const RigidBodyState saved = rb.saveState();
    // Saved after 10 steps and run 40 more, the body has had a full second, time to fall 4.9 m.
    // From 3 m up it has therefore met the ground, so the replay covers the landing as well as
    // free flight.
    steps(40);
    const Vec3 first = o.transform().position();
    rb.restoreState(saved);
    steps(40);
    // The end points may differ by up to 5 cm, unlike the joint test, which demands identical
    // results from its two restored runs.
    EXPECT_NEAR(glm::distance(o.transform().position(), first), 0, 0.05f);
}

}  // namespace
}  // namespace engine::test
