// Cost of one physics step: our world (a ground mesh and a 200 kg motorbike body with a box and a
// capsule collider on two ray-cast wheels), and a bare Bullet world with the same bodies and the
// same two ray casts, for the overhead of the runtime around Bullet.
//   ninja -C build bench_physics && build/bench/bench_physics
#include <benchmark/benchmark.h>

#include "bench/SkipSelfRay.h"
#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace engine;

// Builds the same bike scene on the engine's runtime and on a bare Bullet world, and times one
// 0.02 s step of each. Both sides use groundGrid and these constants, settle the bike for 50
// steps, set it moving, and return it to a saved start every kResetSteps steps. Masses, shapes and
// spring values are written out separately on each side, so a change to one must be made in the
// other as well, or the difference stops showing the runtime's overhead.
constexpr int kGridCells = 64;     // per side
constexpr float kGridSize = 2000;  // m per side: the bike never leaves it
constexpr float kRideSpeed = 6;    // m/s
// 1000 steps of 0.02 s at 6 m/s cover about 120 m, little of the 2000 m grid.
constexpr int kResetSteps = 1000;  // 20 s of riding, then back to the start

// A gently rolling grid of triangles around the origin.
void groundGrid(std::vector<Vec3>& vertices, std::vector<int>& triangles) {
    // 2000 / 64 gives cells of 31.25 m.
    const float cell = kGridSize / kGridCells;
    // The bounds are inclusive because 64 cells need 65 vertices per side, 4225 in all.
    for (int z = 0; z <= kGridCells; ++z)
        for (int x = 0; x <= kGridCells; ++x) {
            const float px = -kGridSize / 2 + static_cast<float>(x) * cell,
                        pz = -kGridSize / 2 + static_cast<float>(z) * cell;
            // The remainder is 0 to 4, so heights run from 0 to 0.08 m: x = 1, z = 0 gives 7 % 5 =
            // 2, or 0.04 m.
            vertices.push_back({px, 0.02f * static_cast<float>((x * 7 + z * 3) % 5), pz});
        }
    for (int z = 0; z < kGridCells; ++z)
        for (int x = 0; x < kGridCells; ++x) {
            // A row holds 65 vertices, so the first cell has a = 0, b = 1, c = 65, d = 66 and
            // yields triangles 0, 65, 1 and 1, 65, 66. Both are wound so that their normals point
            // up.
            const int a = z * (kGridCells + 1) + x, b = a + 1, c = a + kGridCells + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
}

void BM_PhysicsWorldStep(benchmark::State& state) {
    Runtime rt{RuntimeSettings{}};
    installEngine(rt);
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    groundGrid(vertices, triangles);
    rt.createObject("Ground").addComponent<MeshCollider>().setMesh(vertices, triangles);

    SceneObject& bike = rt.createObject("Bike");
    // Starts 20 m inside the edge at z = -980, with the rest of the grid ahead.
    bike.transform().setPosition({0, 0.55f, -kGridSize / 2 + 20});
    auto& frame = bike.addComponent<BoxCollider>();
    frame.setSize({0.3f, 0.4f, 1.2f});
    frame.setCenter({0, 0.35f, 0});
    auto& tank = bike.addComponent<CapsuleCollider>();
    tank.setRadius(0.15f);
    tank.setHeight(1.0f);
    tank.setDirection(2);
    tank.setCenter({0, 0.7f, -0.1f});
    RigidBodySettings s;
    s.mass = 200;
    s.angularDrag = 2;
    RigidBody& body = bike.addComponent<RigidBody>(s);
    body.setCenterOfMass({0, -0.6f, 0});
    PhysicsWheelSettings ws;
    ws.radius = 0.32f;
    ws.suspensionDistance = 0.15f;
    ws.suspensionSpring = {35000, 3500, 0};
    PhysicsWheel& front = rt.createObject("Front", &bike).addComponent<PhysicsWheel>(ws);
    front.transform().setLocalPosition({0, 0, 0.7f});
    PhysicsWheel& rear = rt.createObject("Rear", &bike).addComponent<PhysicsWheel>(ws);
    rear.transform().setLocalPosition({0, 0, -0.7f});
    PhysicsWorld& world = rt.system<engine::PhysicsWorld>();
    for (int i = 0; i < 50; ++i) world.step(0.02f);  // settle on the suspension
    body.setVelocity({0, 0, kRideSpeed});
    // Rolling without slip needs a spin of speed over radius: 6 / 0.32 = 18.75 rad/s.
    rear.restoreState({kRideSpeed / ws.radius, 0});
    front.restoreState({kRideSpeed / ws.radius, 0});
    rear.motorTorque = 20;  // a gentle pull
    // Saved after settling and after the speed is set, so a restore gives a bike already rolling
    // on its suspension.
    const RigidBodyState start = body.saveState();
    const PhysicsWheelState spin = rear.saveState();
    int64_t n = 0;
    for (auto _ : state) {
        // Back to the start now and then, so the ride stays on the ground however long it runs.
        if (++n % kResetSteps == 0) {
            // Body and wheels go back together; otherwise the wheel spin would not match the
            // restored speed.
            body.restoreState(start);
            rear.restoreState(spin);
            front.restoreState(spin);
        }
        world.step(0.02f);
        benchmark::DoNotOptimize(bike.transform().position());
    }
    // Shows the ride was a ride: on both wheels at about the set speed.
    state.counters["speed"] = body.velocity().z;
    // The two flags add up to 2 when both wheels touch the ground.
    state.counters["grounded"] = front.isGrounded() + rear.isGrounded();
}
BENCHMARK(BM_PhysicsWorldStep)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The same scene in Bullet alone: the wheels are two rays and a spring force.
void BM_BareBulletStep(benchmark::State& state) {
    // The world keeps pointers to these helpers, so they are declared before it and destroyed
    // after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    groundGrid(vertices, triangles);
    btTriangleMesh mesh;
    for (size_t i = 0; i < triangles.size(); i += 3) {
        const Vec3& a = vertices[static_cast<size_t>(triangles[i])];
        const Vec3& b = vertices[static_cast<size_t>(triangles[i + 1])];
        const Vec3& c = vertices[static_cast<size_t>(triangles[i + 2])];
        mesh.addTriangle({a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z});
    }
    btBvhTriangleMeshShape groundShape(&mesh, true);
    btCollisionObject ground;
    ground.setCollisionShape(&groundShape);
    // Clearing the static bit from the mask keeps static objects from being paired with each
    // other.
    world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);

    // Bullet takes half extents: 0.3 x 0.4 x 1.2 m becomes 0.15, 0.2, 0.6.
    btBoxShape frame(btVector3(0.15f, 0.2f, 0.6f));
    // Bullet's capsule height leaves out the round caps: 1.0 - 2 * 0.15 = 0.7.
    btCapsuleShapeZ tank(0.15f, 0.7f);
    btCompoundShape compound;
    const btVector3 com(0, -0.6f, 0);
    // A Bullet body's origin is its centre of mass, so each shape is shifted by -com: the box
    // centre moves from 0.35 to 0.95 above the origin.
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.35f, 0) - com), &frame);
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.7f, -0.1f) - com), &tank);
    btVector3 inertia;
    compound.calculateLocalInertia(200, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(200, nullptr, &compound, inertia);
    btRigidBody body(info);
    // A body that fell asleep would make the steps look cheaper than they are.
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setCenterOfMassTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(0, 0.45f, -kGridSize / 2 + 20) + com));
    world.addRigidBody(&body);

    // Has to run before every step, because Bullet clears applied forces once the step is done.
    auto wheels = [&] {
        const btTransform& t = body.getCenterOfMassTransform();
        for (float z : {0.7f, -0.7f}) {
            const btVector3 top = t * (btVector3(0, 0, z) - com);
            // 0.47 is the wheel radius plus the suspension travel, 0.32 + 0.15. The basis rotates
            // the ray with the bike without moving it.
            const btVector3 down = t.getBasis() * btVector3(0, -0.47f, 0);
            SkipSelfRay ray(top, top + down, &body);
            ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            world.rayTest(top, top + down, ray);
            if (!ray.hasHit()) continue;
            // Both the point velocity and applyForce expect an offset from the centre of mass.
            const btVector3 rel = ray.m_hitPointWorld - body.getCenterOfMassPosition();
            // A hit at fraction 0.9 leaves 0.047 m of compression, a spring force of 1645 N.
            const float compression = 0.47f * (1 - ray.m_closestHitFraction);
            // The minus sign makes the speed positive while the bike sinks towards the ground, so
            // the damper adds to the spring.
            const float speed = -body.getVelocityInLocalPoint(rel).dot(ray.m_hitNormalWorld);
            // The suspension can push but not pull: 0.02 m at -0.3 m/s gives 700 - 1050 = -350 N,
            // which is cut to 0.
            body.applyForce(ray.m_hitNormalWorld * std::max(0.0f, 35000 * compression + 3500 * speed), rel);
        }
    };
    for (int i = 0; i < 50; ++i) {
        wheels();
        // Zero substeps makes Bullet advance by exactly 0.02 s in one step, without saving up time
        // or interpolating.
        world.stepSimulation(0.02f, 0, 0.02f);
    }
    body.setLinearVelocity(btVector3(0, 0, kRideSpeed));
    const btTransform start = body.getCenterOfMassTransform();
    int64_t n = 0;
    for (auto _ : state) {
        if (++n % kResetSteps == 0) {
            // A transform holds no velocities, so both are set again next to it.
            body.setCenterOfMassTransform(start);
            body.setLinearVelocity(btVector3(0, 0, kRideSpeed));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        wheels();
        world.stepSimulation(0.02f, 0, 0.02f);
        // The step computes bounds before it moves the bodies; this brings them up to the new
        // poses.
        world.updateAabbs();
        benchmark::DoNotOptimize(body.getCenterOfMassPosition());
    }
    state.counters["speed"] = body.getLinearVelocity().z();
    // The body and the ground are destroyed before the world, which would otherwise still point at
    // them.
    world.removeRigidBody(&body);
    world.removeCollisionObject(&ground);
}
BENCHMARK(BM_BareBulletStep)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
