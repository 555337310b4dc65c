// The rider's costs: one rider's animation step (layers, blend and the IK pass with both hands
// and the look-at) on the ride scene's bike, and a ragdoll lying at rest on flat ground stepped
// by our world against a bare Bullet world holding the same bodies, shapes and joints.
//   ninja -C build bench_rider && build/bench/bench_rider
#include <benchmark/benchmark.h>

#include "app/Runner.h"
#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace engine;

// Times the rider's animation, and a ragdoll at rest both in the engine's world and in a bare
// Bullet copy. The animation benchmark warms the scene up with whole frames and then drives the
// animator directly. Both ragdoll benchmarks start from restingRagdoll; the bare one reads bodies
// and joints out of that settled world and rebuilds them in its own, borrowing the collision
// shapes, so the source runtime has to outlive the copy. The joint and awake counters on both
// sides help to tell whether the two worlds are comparable.
void BM_RiderAnimation(benchmark::State& state) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->loadSceneNow("GamePlay");
    // Set before the warm-up, so all 30 frames already run with this steering.
    rt->system<engine::Input>().setAxisOverride("Horizontal", 0.4f);
    for (int i = 0; i < 30; ++i) rt->frame(1.0f / 60);
    Animator* anim = rt->find("Rider")->getComponent<Animator>();
    for (auto _ : state) {
        // The pose is evaluated first because the IK passes adjust its result.
        anim->evaluate(1.0f / 60);
        anim->runIkPasses();
        // Makes the compiler treat the written pose as used, since neither call returns a value to
        // hold on to.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RiderAnimation)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Bodies still simulated: a ragdoll at rest has none.
int awakeBodies(btDiscreteDynamicsWorld& world) {
    int n = 0;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        // upcast gives null for a collision object that is not a rigid body, and such an object is
        // not counted.
        const btRigidBody* rb = btRigidBody::upcast(world.getCollisionObjectArray()[i]);
        // Static bodies have an inverse mass of 0 and drop out; for the rest the condition adds 1
        // when the body is awake.
        n += rb && rb->getInvMass() > 0 && rb->isActive();
    }
    return n;
}

// A runtime with a ground box and a ragdoll dropped on it and left for 6 s.
std::unique_ptr<Runtime> restingRagdoll() {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    // The box is 1 m high and centred at y = -0.5, so its top lies at y = 0.
    rt->spawnFromJson(Json::parse(R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "fields": {"size": [100, 1, 100]}}]}]})"),
                      "bench");
    // 1.4 rad is about 80 degrees around z, so the ragdoll starts almost lying down, 1 m up.
    rt->instantiate(rt->templateObject("char_ragDoll"), {0, 1.0f, 0}, glm::angleAxis(1.4f, Vec3(0, 0, 1)));
    for (int i = 0; i < 360; ++i) rt->frame(1.0f / 60);
    return rt;
}

void BM_RagdollAtRest(benchmark::State& state) {
    auto rt = restingRagdoll();
    PhysicsWorld& world = rt->system<engine::PhysicsWorld>();
    // Steps physics alone, without the rest of a frame.
    for (auto _ : state) world.step(0.02f);
    state.counters["bodies"] = world.dynamicsWorld().getNumCollisionObjects();
    state.counters["joints"] = world.dynamicsWorld().getNumConstraints();
    // Read after the loop, so it describes the state after the last timed step; 0 means the
    // ragdoll slept.
    state.counters["awake"] = awakeBodies(world.dynamicsWorld());
}
BENCHMARK(BM_RagdollAtRest)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The same bodies, shapes, filters, sleeping, contact springs, drag (as Bullet's damping) and
// joints (with their iteration counts), copied from
// the resting ragdoll into a world of Bullet alone.
void BM_RagdollBareBullet(benchmark::State& state) {
    auto rt = restingRagdoll();
    btDiscreteDynamicsWorld& ours = rt->system<engine::PhysicsWorld>().dynamicsWorld();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    // Gravity and solver settings are taken over so that both worlds solve the same problem with
    // the same effort.
    world.setGravity(ours.getGravity());
    world.getSolverInfo().m_numIterations = ours.getSolverInfo().m_numIterations;
    world.getSolverInfo().m_solverMode = ours.getSolverInfo().m_solverMode;
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    world.setForceUpdateAllAabbs(ours.getForceUpdateAllAabbs());

    // These pointers own the copies, while the world holds plain pointers to them.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    // Leads from an original body to its copy, so that the joints can be attached to the copies
    // later.
    std::map<const btCollisionObject*, btRigidBody*> copies;
    // Still colliders sit in our broadphase but not in our list of objects: found there first.
    struct Stills : btBroadphaseAabbCallback {
        std::vector<btCollisionObject*> found;
        bool process(const btBroadphaseProxy* p) override {
            auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
            // An index below 0 marks an object outside the world's list. Objects in the list are
            // left to the loop further down, so none is copied twice.
            if (o->getWorldArrayIndex() < 0) found.push_back(o);
            // The return value does not carry the result; matches are gathered in found.
            return true;
        }
    } stills;
    // The box reaches 1000 km each way, enough to touch everything in the scene.
    ours.getBroadphase()->aabbTest(btVector3(-1e6f, -1e6f, -1e6f), btVector3(1e6f, 1e6f, 1e6f), stills);
    // A still object copied as it is, in its filter group.
    auto copyStill = [&](const btCollisionObject* o) {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        auto copy = std::make_unique<btCollisionObject>();
        // The shape is shared with the source world, not copied. The cast is needed because the
        // setter takes a non-const pointer.
        copy->setCollisionShape(const_cast<btCollisionShape*>(o->getCollisionShape()));
        copy->setWorldTransform(o->getWorldTransform());
        copy->setFriction(o->getFriction());
        world.addCollisionObject(copy.get(), p->m_collisionFilterGroup, p->m_collisionFilterMask);
        objects.push_back(std::move(copy));
    };
    for (btCollisionObject* o : stills.found) copyStill(o);
    for (int i = 0; i < ours.getNumCollisionObjects(); ++i) {
        btCollisionObject* o = ours.getCollisionObjectArray()[i];
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        // Bodies with mass become rigid body copies and plain collision objects go through
        // copyStill. A rigid body without mass matches neither branch and is left out.
        if (btRigidBody* rb = btRigidBody::upcast(o); rb && rb->getInvMass() > 0) {
            // Bullet stores inverses, so mass and inertia are turned back: an inverse mass of 0.25
            // gives 4 kg.
            const btScalar mass = 1 / rb->getInvMass();
            const btVector3 inv = rb->getInvInertiaDiagLocal();
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, rb->getCollisionShape(),
                                                          btVector3(1 / inv.x(), 1 / inv.y(), 1 / inv.z()));
            info.m_startWorldTransform = rb->getWorldTransform();
            info.m_linearDamping = 0.4f;
            info.m_angularDamping = 0.9f;
            auto copy = std::make_unique<btRigidBody>(info);
            copy->setFriction(rb->getFriction());
            copy->setRollingFriction(rb->getRollingFriction());
            copy->setSpinningFriction(rb->getSpinningFriction());
            copy->setSleepingThresholds(rb->getLinearSleepingThreshold(), rb->getAngularSleepingThreshold());
            // Copied when the flag is set, because the setter itself switches contact stiffness on
            // for the copy.
            if (rb->getCollisionFlags() & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING)
                copy->setContactStiffnessAndDamping(rb->getContactStiffness(), rb->getContactDamping());
            copy->setCcdMotionThreshold(rb->getCcdMotionThreshold());
            copy->setCcdSweptSphereRadius(rb->getCcdSweptSphereRadius());
            copy->setLinearVelocity(rb->getLinearVelocity());
            copy->setAngularVelocity(rb->getAngularVelocity());
            // The forced variant takes over any state, even from a body set not to deactivate, so
            // a sleeping part starts asleep here too.
            copy->forceActivationState(rb->getActivationState());
            world.addRigidBody(copy.get(), p->m_collisionFilterGroup, p->m_collisionFilterMask);
            copies[o] = copy.get();
            // Moving the pointer leaves the body where it is, so the addresses held by the world
            // and the map stay valid.
            objects.push_back(std::move(copy));
        } else if (!rb) {
            copyStill(o);
        }
    }
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    for (int i = 0; i < ours.getNumConstraints(); ++i) {
        btTypedConstraint* c = ours.getConstraint(i);
        // Looking up a body that has no copy yields null, and the joint is then skipped.
        btRigidBody* a = copies[&c->getRigidBodyA()];
        btRigidBody* b = copies[&c->getRigidBodyB()];
        if (!a || !b) continue;
        // The base class does not expose frames or limits, so the joint's concrete type has to be
        // found first.
        if (auto* cone = dynamic_cast<btConeTwistConstraint*>(c)) {
            // The frames are relative to each body, so they fit the copies unchanged.
            auto j = std::make_unique<btConeTwistConstraint>(*a, *b, cone->getAFrame(), cone->getBFrame());
            j->setLimit(cone->getSwingSpan1(), cone->getSwingSpan2(), cone->getTwistSpan());
            joints.push_back(std::move(j));
        } else if (auto* hinge = dynamic_cast<btHingeConstraint*>(c)) {
            auto j = std::make_unique<btHingeConstraint>(*a, *b, hinge->getAFrame(), hinge->getBFrame());
            j->setLimit(hinge->getLowerLimit(), hinge->getUpperLimit());
            joints.push_back(std::move(j));
        }
        joints.back()->setOverrideNumSolverIterations(c->getOverrideNumSolverIterations());
        // True turns off collisions between the two bodies that the joint links.
        world.addConstraint(joints.back().get(), true);
    }
    // One undivided 0.02 s step, the same length as in BM_RagdollAtRest.
    for (auto _ : state) world.stepSimulation(0.02f, 0, 0.02f);
    // Includes the copied still objects, which the engine's own list leaves out, so it can be
    // higher than the count in BM_RagdollAtRest.
    state.counters["bodies"] = world.getNumCollisionObjects();
    state.counters["joints"] = world.getNumConstraints();
    state.counters["awake"] = awakeBodies(world);
    // Joints go before the bodies they refer to, and both must leave the world here because their
    // owners are destroyed before it.
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_RagdollBareBullet)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
