/*
 * Drives simulated wheels through fixed physics steps and compares the outcome with figures worked
 * out from mass, spring, torque and grip. A block on one wheel isolates suspension, drive and
 * braking; a two-wheeled bike adds balance, steering and shared load. A test builds a fresh scene,
 * sets torques, speeds or steering on the wheels and body, steps, and then reads velocity, spin
 * and ground contact. One step is 0.02 s, so 50 steps make a second, and the expected numbers rest
 * on that. The last two tests feed the bike random input and compare two equal rides bit by bit.
 */
#include "PhysicsFixture.h"

#include "engine/math/Angles.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace engine::test {
namespace {

// A 100 kg block held level on one wheel under its centre: the wheel's own behaviour, without
// balance or load transfer.
struct WheelRig : PhysicsScene {
    // The default height is the 0.2 m of suspension plus the 0.3 m radius, so the fully extended
    // wheel just reaches a surface at y = 0 and the block starts without a drop.
    explicit WheelRig(const SuspensionSpring& spring = {20000, 2000, 0}, float height = 0.5f, bool ground = true) {
        if (ground) groundBox();
        root = &rt.createObject("Rig");
        root->transform().setPosition({0, height, 0});
        root->addComponent<BoxCollider>().setSize({0.4f, 0.2f, 0.4f});
        RigidBodySettings s;
        s.mass = 100;
        // A single wheel under the centre gives no balance, so rotation is locked. A test on a
        // slope therefore has to tilt the block itself.
        s.freezeRotation = true;
        s.angularDrag = 0;
        // Gravity goes away together with the ground, so a rig without ground hangs in place
        // instead of falling.
        s.useGravity = ground;
        body = &root->addComponent<RigidBody>(s);
        PhysicsWheelSettings ws;
        ws.radius = 0.3f;
        ws.suspensionDistance = 0.2f;
        ws.suspensionSpring = spring;
        wheel = &rt.createObject("Wheel", root).addComponent<PhysicsWheel>(ws);
    }
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    PhysicsWheel* wheel = nullptr;
};

TEST(PhysicsWheel, SuspensionSettlesWhereTheSpringCarriesTheWeight) {
    struct Case {
        SuspensionSpring spring;
        // For 100 kg the weight is 981 N, so a 20000 N/m spring gives way by 0.04905 m. A target
        // of 0.5 shifts that by half of the 0.2 m travel, to 0.14905 m.
        float compression;  // m at rest, from spring·(x − target·travel) = m·g
    } cases[] = {{{20000, 2000, 0}, 981.0f / 20000},
                 {{40000, 3000, 0}, 981.0f / 40000},
                 {{20000, 2000, 0.5f}, 0.1f + 981.0f / 20000},
                 {{20000, 60000, 0}, 981.0f / 20000}};  // far over-damped: still no jitter
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        WheelRig r(c.spring);
        r.steps(250);
        // With the first spring this is 0.5 - 0.04905 = 0.45095 m.
        const float rest = 0.2f + 0.3f - c.compression;  // ray length left to the ground
        EXPECT_NEAR(r.root->transform().position().y, rest, 1e-3f);
        WheelHit hit;
        ASSERT_TRUE(r.wheel->getGroundHit(hit));
        EXPECT_NEAR(hit.force, 981, 1);
        EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
        EXPECT_EQ(&hit.collider->object(), r.rt.find("Ground"));
        EXPECT_LT(std::fabs(r.body->velocity().y), 1e-3f);
        Vec3 pos;
        Quat rot;
        r.wheel->getWorldPose(pos, rot);
        // The wheel's centre stays one radius above the ground whatever the compression, because
        // the suspension takes up the difference.
        EXPECT_NEAR(pos.y, 0.3f, 1e-3f) << "the wheel stands on the ground";
    }
}

TEST(PhysicsWheel, AtRestItHoldsStillOnFlatAndSlopedGround) {
    for (float slope : {0.0f, 15.0f}) {
        SCOPED_TRACE(slope);
        WheelRig r;
        SceneObject& g = *r.rt.find("Ground");
        g.transform().setRotation(euler(slope, 0, 0));  // tilted about x, down towards +z
        r.root->transform().setRotation(euler(slope, 0, 0));
        // Starts near the resting height, so that the 3 s before the first reading are enough to
        // settle.
        r.root->transform().setPosition({0, 0.46f, 0});
        r.wheel->brakeTorque = 500;  // held on the slope by the brake
        r.steps(150);
        // The later pose is compared with this one and not with a computed height, so the same
        // check serves both slopes. Creep has to stay under 1 mm in 5 s.
        const Vec3 settled = r.root->transform().position();
        r.steps(250);
        EXPECT_LT(glm::distance(r.root->transform().position(), settled), 1e-3f) << "no creep";
        EXPECT_LT(glm::length(r.body->velocity()), 1e-3f) << "no jitter";
        EXPECT_EQ(r.wheel->rpm(), 0);
    }
}

TEST(PhysicsWheel, MotorTorqueRollsTheWheelForward) {
    WheelRig r;
    r.steps(50);
    r.wheel->motorTorque = 60;
    r.steps(50);  // 1 s
    // F = T/r drives the block and the wheel's spin: a = (T/r) / (m + I/r²), I = ½·15·0.3².
    const float a = (60 / 0.3f) / (100 + 0.5f * 15);
    // a = 200 / 107.5 = 1.86 m/s², so after one second the block should move at about 1.86 m/s.
    EXPECT_NEAR(r.body->velocity().z, a * 1.0f, 0.03f * a);
    // Converts rpm to the speed of the tyre's rim, which must match the ground speed within about
    // 0.04 m/s.
    EXPECT_NEAR(r.wheel->rpm() / 60 * 2 * 3.14159265f * 0.3f, r.body->velocity().z, 0.02f * a) << "rolls, barely slips";
    WheelHit hit;
    ASSERT_TRUE(r.wheel->getGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0) << "driving";
    EXPECT_LT(hit.forwardSlip, 0.02f);
    EXPECT_NEAR(hit.forwardDir.z, 1, 1e-5f);

    // Backwards too.
    r.wheel->motorTorque = -60;
    // Two seconds at -1.86 m/s² take the block from +1.86 to about -1.86 m/s; the bound asks for
    // half of that.
    r.steps(100);
    EXPECT_LT(r.body->velocity().z, -0.5f * a);
    EXPECT_LT(r.wheel->rpm(), 0);
}

TEST(PhysicsWheel, TooMuchTorqueSpinsTheWheel) {
    WheelRig r;
    r.steps(50);
    r.wheel->motorTorque = 600;  // 2000 N asked of a tyre that grips about 981 N
    r.steps(50);
    WheelHit hit;
    ASSERT_TRUE(r.wheel->getGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.6f) << "past the asymptote";
    // The block gains no more than the sliding grip gives: 0.75·g.
    EXPECT_LT(r.body->velocity().z, 0.8f * 9.81f);
    // The lower bound shows that a spinning tyre still drives. After one second 0.75·g gives about
    // 7.4 m/s, between the limits of 5.9 and 7.8.
    EXPECT_GT(r.body->velocity().z, 0.6f * 9.81f);
}

TEST(PhysicsWheel, HardBrakeLocksTheWheelAndStopsTheBlock) {
    WheelRig r;
    r.steps(50);
    r.body->setVelocity({0, 0, 8});
    // Without a matching spin of 26.7 rad/s the wheel would be skidding before the brake acts, and
    // the test would say nothing about locking a rolling wheel.
    r.wheel->restoreState({8 / 0.3f, 0});  // rolling with it
    // Per step this brake can take off 0.02·3000/0.675 = 89 rad/s, more than the whole spin, so
    // the wheel must be locked after the first step.
    r.wheel->brakeTorque = 3000;
    float previous = r.body->velocity().z;
    // Holds the index of the first step slower than 1 mm/s. It stays at -1 if the block does not
    // stop, which fails the check below.
    int stopped = -1;
    for (int i = 0; i < 100; ++i) {
        r.steps(1);
        EXPECT_EQ(r.wheel->rpm(), 0) << "locked, never turning backwards; step " << i;
        const float v = r.body->velocity().z;
        EXPECT_LE(v, previous + 1e-4f);
        if (stopped < 0 && std::fabs(v) < 1e-3f) stopped = i;
        previous = v;
    }
    // A sliding tyre brakes at the asymptote's grip: 8 m/s at 0.75·g takes about 1.09 s.
    EXPECT_NEAR(stopped, 54, 4);
    EXPECT_LT(std::fabs(r.body->velocity().z), 1e-3f) << "and stays stopped";
}

TEST(PhysicsWheel, GentleBrakeSlowsTheRollingWheel) {
    WheelRig r;
    r.steps(50);
    r.body->setVelocity({0, 0, 5});
    r.wheel->restoreState({5 / 0.3f, 0});
    r.wheel->brakeTorque = 60;  // the tyre could hold 294 N·m
    r.steps(10);
    EXPECT_GT(r.wheel->rpm(), 0) << "keeps rolling";
    const float a = (60 / 0.3f) / (100 + 0.5f * 15);
    // a is 1.86 m/s² again, and 10 steps last 0.2 s, so 5 - 0.37 = 4.63 m/s is expected.
    EXPECT_NEAR(r.body->velocity().z, 5 - a * 0.2f, 0.05f);
    WheelHit hit;
    ASSERT_TRUE(r.wheel->getGroundHit(hit));
    EXPECT_LT(hit.forwardSlip, 0) << "braking";
}

TEST(PhysicsWheel, FreeWheelSpinsUpAndBrakesToAStopNotBeyond) {
    struct Case {
        float brake;
        // The inertia is ½·15·0.3² = 0.675. A brake of 10 takes off 0.296 rad/s per step and needs
        // 50 steps; 1e6 would take off far more than the wheel has, so the spin must be cut off at
        // zero.
        int stepsToStop;  // spin 0.02·50/0.675·10 = 14.8 rad/s, taken off dt·T/I per step
    } cases[] = {{10, 50}, {100, 5}, {1e6f, 1}};
    for (const Case& c : cases) {
        WheelRig r({20000, 2000, 0}, 5, false);  // in the air
        r.wheel->motorTorque = 50;
        r.steps(10);
        EXPECT_FALSE(r.wheel->isGrounded());
        EXPECT_NEAR(r.wheel->spin(), 10 * 0.02f * 50 / 0.675f, 1e-3f);
        r.wheel->motorTorque = 0;
        r.wheel->brakeTorque = c.brake;
        int stop = 0;
        // The limit of 100 ends the loop if the brake does nothing. A spin below zero ends it too
        // and is caught by the exact comparison further down.
        while (r.wheel->spin() > 0 && stop < 100) {
            r.steps(1);
            ++stop;
        }
        EXPECT_NEAR(stop, c.stepsToStop, 1) << c.brake;
        r.steps(20);
        EXPECT_EQ(r.wheel->spin(), 0) << c.brake;
    }
}

// A 200 kg motorbike: box and capsule body, two wheels 1.4 m apart, its centre of mass set low
// (the game balances the bike this way).
struct Bike : PhysicsScene {
    Bike() {
        groundMesh();
        root = &rt.createObject("Bike");
        root->tag = "Player";
        root->transform().setPosition({0, 0.5f, 0});
        auto& frame = root->addComponent<BoxCollider>();
        frame.setSize({0.3f, 0.4f, 1.2f});
        frame.setCenter({0, 0.35f, 0});
        auto& tank = root->addComponent<CapsuleCollider>();
        tank.setRadius(0.15f);
        tank.setHeight(1.0f);
        tank.setDirection(2);
        tank.setCenter({0, 0.7f, -0.1f});
        RigidBodySettings s;
        s.mass = 200;
        s.angularDrag = 2;
        body = &root->addComponent<RigidBody>(s);
        // This lies 0.6 m below the wheel mounts, deeper than the 0.15 + 0.32 = 0.47 m the wheels
        // reach down, so a lean raises the centre of mass and gravity pulls the bike upright.
        body->setCenterOfMass({0, -0.6f, 0});
        PhysicsWheelSettings ws;
        ws.mass = 12;
        ws.radius = 0.32f;
        ws.suspensionDistance = 0.15f;
        ws.suspensionSpring = {35000, 3500, 0};
        front = &rt.createObject("coll_front_wheel", root).addComponent<PhysicsWheel>(ws);
        front->transform().setLocalPosition({0, 0, 0.7f});
        rear = &rt.createObject("coll_rear_wheel", root).addComponent<PhysicsWheel>(ws);
        rear->transform().setLocalPosition({0, 0, -0.7f});
    }
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    PhysicsWheel* front = nullptr;
    PhysicsWheel* rear = nullptr;
};

TEST(PhysicsBike, StandsStillOnItsWheels) {
    Bike b;
    b.steps(100);
    const Vec3 settled = b.root->transform().position();
    const Quat attitude = b.root->transform().rotation();
    b.steps(250);
    EXPECT_LT(glm::distance(b.root->transform().position(), settled), 1e-3f);
    EXPECT_LT(glm::length(b.body->velocity()), 1e-3f);
    // q and -q are the same rotation, hence the absolute value. The limit allows a turn of about
    // half a degree.
    EXPECT_GT(std::fabs(glm::dot(attitude, b.root->transform().rotation())), 0.99999f);
    EXPECT_TRUE(b.front->isGrounded());
    EXPECT_TRUE(b.rear->isGrounded());
    WheelHit f, r;
    b.front->getGroundHit(f);
    b.rear->getGroundHit(r);
    EXPECT_NEAR(f.force + r.force, 200 * 9.81f, 2) << "the wheels carry the bike";
}

TEST(PhysicsBike, RidesStraightAndTurnsWhereItIsSteered) {
    Bike b;
    b.steps(50);
    b.rear->motorTorque = 250;
    b.steps(150);
    const Vec3 v = b.body->velocity();
    // 250 N·m at a radius of 0.32 m is 781 N, or roughly 3.7 m/s² before losses, so 3 s leave a
    // wide margin over 5 m/s.
    EXPECT_GT(v.z, 5) << "gathers speed";
    EXPECT_LT(std::fabs(v.x), 0.05f * v.z) << "straight";
    // Measured as a signed difference from 0, so that a slight lean read as 359 degrees counts as
    // -1.
    const float roll = deltaAngle(0, b.root->transform().eulerAngles().z);
    EXPECT_LT(std::fabs(roll), 5) << "upright";

    b.rear->motorTorque = 60;
    b.front->steerAngle = 8;
    b.steps(50);
    EXPECT_GT(b.body->velocity().x, 0.5f) << "heads off to the right";
    EXPECT_GT(deltaAngle(0, b.root->transform().eulerAngles().y), 5);
    WheelHit hit;
    ASSERT_TRUE(b.front->getGroundHit(hit));
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.14f) << "turning on the rising part of the curve";
}

// Maps a draw to one of 100001 even steps from lo to hi, both included. The standard fixes the
// output of mt19937 but not that of its distributions, so this keeps the sequence the same across
// libraries.
float randomIn(std::mt19937& rng, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() % 100001) / 100000.0f;
}

TEST(PhysicsBike, StaysFiniteUnderRandomRiding) {
    // One generator serves all the runs, so each run rides differently while the whole test
    // repeats exactly. Adding or removing a draw changes everything after it.
    std::mt19937 rng(20240611);
    for (int run = 0; run < 12; ++run) {
        Bike b;
        for (int block = 0; block < 30; ++block) {
            // What the game's controller throws at the wheels, and more.
            b.rear->motorTorque = randomIn(rng, -1500, 2500);
            b.front->brakeTorque = rng() % 3 == 0 ? randomIn(rng, 0, 6000) : 0;
            b.rear->brakeTorque = rng() % 4 == 0 ? randomIn(rng, 0, 3000) : 0;
            b.front->steerAngle = randomIn(rng, -30, 30);
            // Reads the curve, changes the stiffness and writes it back, so the other values of
            // the curve are kept.
            WheelFrictionCurve side = b.rear->sidewaysFriction();
            side.stiffness = randomIn(rng, 0.05f, 1.5f);
            b.rear->setSidewaysFriction(side);
            SuspensionSpring spring = b.front->suspensionSpring();
            // One draw in five removes the spring force altogether, so the front suspension may
            // collapse under the bike.
            spring.spring = rng() % 5 == 0 ? 0 : randomIn(rng, 500, 60000);
            b.front->setSuspensionSpring(spring);
            // The values in braces are evaluated left to right, so these three draws have a fixed
            // order.
            b.body->setCenterOfMass(
                {randomIn(rng, -0.05f, 0.05f), randomIn(rng, -1.2f, 0.1f), randomIn(rng, -1.5f, 0.3f)});
            b.body->setAngularDrag(randomIn(rng, 0, 20));
            b.body->setDrag(randomIn(rng, 0, 1));
            for (int i = 0; i < 10; ++i) {
                b.steps(1);
                ASSERT_TRUE(finite(b.root->transform().position())) << run << " " << block;
                ASSERT_TRUE(finite(b.body->velocity()) && finite(b.body->angularVelocity())) << run << " " << block;
                ASSERT_TRUE(std::isfinite(b.front->rpm()) && std::isfinite(b.rear->rpm()));
                for (PhysicsWheel* w : {b.front, b.rear}) {
                    WheelHit hit;
                    // A wheel in the air has no contact to check.
                    if (!w->getGroundHit(hit)) continue;
                    ASSERT_TRUE(std::isfinite(hit.force) && std::isfinite(hit.forwardSlip) &&
                                std::isfinite(hit.sidewaysSlip));
                    // The ground can push a wheel but not pull it down.
                    ASSERT_GE(hit.force, 0);
                }
            }
        }
    }
}

// Bit patterns of the bike's pose, velocities and wheel spins, step by step.
uint64_t rideHash() {
    Bike b;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        // Each byte is mixed in by xor and multiply, so the result depends on the order of the
        // bytes as well as their values.
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (int i = 0; i < 400; ++i) {
        b.rear->motorTorque = i < 200 ? 400.0f : -100.0f;
        b.front->steerAngle = 15 * std::sin(static_cast<float>(i) * 0.05f);
        b.front->brakeTorque = i > 300 ? 800.0f : 0.0f;
        if (i == 100) b.body->setCenterOfMass({0, -0.9f, -0.4f});
        b.steps(1);
        const Vec3 p = b.root->transform().position();
        const Quat q = b.root->transform().rotation();
        const Vec3 v = b.body->velocity(), w = b.body->angularVelocity();
        const float spins[2] = {b.front->spin(), b.rear->spin()};
        // Mixing in every step, not just the last, reveals a difference that later evens out.
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        mix(&v, sizeof v);
        mix(&w, sizeof w);
        mix(spins, sizeof spins);
    }
    return h;
}

TEST(PhysicsBike, TwoRunsAreBitIdentical) {
    // No stored hash is compared, so a change in the physics passes as long as it repeats. State
    // left over from the first ride would show up in the second.
    const uint64_t first = rideHash();
    EXPECT_EQ(first, rideHash());
}

}  // namespace
}  // namespace engine::test
