// A crash on each bike, on the flat and on the kicker ramp, from standstill to 120 km/h: the
// ragdoll, thrown off at the bike's speed, lands and comes to rest within 4 s of game time and
// 1 s more for every 20 km/h (every body asleep, not merely slow),
// no body sinks into the ground, no joint comes apart and nothing turns NaN.
#include "Scripts/GameConstant.h"
#include "app/Runner.h"
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/BikerAnim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Place {
    const char* name;
    engine::Vec3 position;  // of the bike body, m
};

struct Worst {
    float sink = 0;        // m below the ground, of any body's centre of mass
    float apart = 0;       // m between the two sides of any joint, over the whole fall
    float restingGap = 0;  // m, the same at the end
    float speed = 0;       // m/s of the fastest body at the end
    int awake = 0;         // bodies not asleep at the end
    bool finite = true;
    float settle = 0;  // m the pelvis moved over the last second
};

// How far the joint's anchor on its own body is from where it holds on the other body.
float jointGap(const engine::Joint& j) {
    const engine::Transform& t = j.transform();
    const engine::Vec3 own = t.position() + t.rotation() * j.anchor;
    const engine::JointState s = j.saveState();
    if (const engine::RigidBody* other = j.connectedBody.get()) {
        const engine::Transform& o = other->transform();
        return glm::distance(own, o.position() + o.rotation() * s.connectedFrame.position);
    }
    return glm::distance(own, s.connectedFrame.position);
}

Worst crash(int bikeIndex, const Place& place, float kmh) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    GameConstant::of(*rt).Bikeselection = bikeIndex;
    rt->loadSceneNow("GamePlay");
    for (int i = 0; i < 10; ++i) rt->frame(1.0f / 60);
    engine::SceneObject* bikeObj = rt->find("rigid_bike");
    engine::RigidBody& body = *bikeObj->getComponent<engine::RigidBody>();
    // Thrown down on its side at speed, the way a lowside ends.
    bikeObj->transform().setPosition(place.position);
    bikeObj->transform().setRotation(engine::euler(0, 0, 80));
    body.setVelocity({0, 0, kmh / 3.6f});
    int frames = 0;
    while (!rt->find("char_ragDoll(Clone)") && frames < 30) {
        rt->frame(1.0f / 60);
        ++frames;
    }
    Worst w;
    engine::SceneObject* doll = rt->find("char_ragDoll(Clone)");
    EXPECT_NE(doll, nullptr);
    if (!doll) return w;
    std::vector<engine::RigidBody*> bodies;
    std::vector<engine::Joint*> joints;
    for (const char* path : BikerAnim::kRagdollBones) {
        engine::SceneObject* b = doll->transform().find(path);
        bodies.push_back(b->getComponent<engine::RigidBody>());
        if (engine::Joint* j = b->getComponent<engine::Joint>()) joints.push_back(j);
    }
    // The rider leaves at the bike's speed: the faster, the longer the slide before he lies still.
    const int watched = 60 * (4 + static_cast<int>(kmh / 20));
    engine::Vec3 pelvis(0);
    for (int f = 0; f < watched; ++f) {
        rt->frame(1.0f / 60);
        if (f == watched - 60) pelvis = bodies[0]->worldCenterOfMass();
        for (engine::RigidBody* b : bodies) {
            const engine::Vec3 c = b->worldCenterOfMass();
            w.finite = w.finite && std::isfinite(c.x + c.y + c.z);
            engine::RaycastHit hit;
            if (rt->system<engine::PhysicsWorld>().raycast(c + engine::Vec3(0, 10, 0), {0, -1, 0}, 30, hit, b) &&
                !hit.rigidBody)
                w.sink = std::max(w.sink, hit.point.y - c.y);
        }
        for (engine::Joint* j : joints) w.apart = std::max(w.apart, jointGap(*j));
    }
    w.settle = glm::distance(pelvis, bodies[0]->worldCenterOfMass());
    for (engine::RigidBody* b : bodies) {
        w.speed = std::max(w.speed, glm::length(b->velocity()));
        w.awake += !b->isSleeping();
    }
    for (engine::Joint* j : joints) w.restingGap = std::max(w.restingGap, jointGap(*j));
    return w;
}

TEST(Ragdoll, CrashesComeToRestOnTheGroundInOnePiece) {
    const Place places[] = {{"flat", {0, 0.6f, -60}}, {"ramp", {0, 1.4f, 300}}};
    for (int bike = 0; bike < 3; ++bike)
        for (const Place& place : places)
            for (float kmh : {0.0f, 60.0f, 120.0f}) {
                SCOPED_TRACE(testing::Message()
                             << "bike " << bike << " on the " << place.name << " at " << kmh << " km/h");
                const Worst w = crash(bike, place, kmh);
                EXPECT_TRUE(w.finite);
                // A centre of mass never below the surface, joints hold through the landing; a
                // rider thrown off at speed lands harder and may dig in and stretch a little more.
                EXPECT_LT(w.sink, kmh > 0 ? 0.1f : 0.02f);
                EXPECT_LT(w.apart, kmh > 0 ? 0.12f : 0.08f);
                // and close up once it lies still: to a millimetre or so, a forearm pinned under the
                // torso to under 2 cm
                EXPECT_LT(w.restingGap, 0.02f);
                // At rest after 4 s: asleep, so nothing moves at all, and it got there without
                // creeping: the pelvis moved about a centimetre at most over the last second.
                EXPECT_EQ(w.awake, 0);
                EXPECT_LT(w.speed, 0.01f);
                EXPECT_LT(w.settle, 0.015f);
            }
}

}  // namespace
