// Cost of riding: one headless frame of the ride scene at 60 fps with the sport bike on the
// throttle (about one physics step and all the game's logic), the same physics in a bare Bullet
// world with nothing of the runtime around it, and loading the ride scene. Each ride is also run
// with many still things far from the track: triggers, crates, and coins (triggers that spin
// every frame), at 150 and 1,500 of each (about 10 and 100 times what the ride scene holds), and
// the heap allocations of a ride frame are counted. The closing table puts every ride beside its
// bare twin and beside the plain ride.
//   ninja -C build bench_bike && build/bench/bench_bike
#include <benchmark/benchmark.h>

#include "Scripts/Coin.h"
#include "Scripts/GameConstant.h"
#include "app/Runner.h"
#include "bench/SkipSelfRay.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Runtime.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Heap allocations while `gCounting` is on (the timed ride frames). GCC cannot see that the
// replaced operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<bool> gCounting{false};
static std::atomic<long long> gAllocations{0};

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

constexpr float kCruise = 45;  // km/h: the rider holds the throttle below it
constexpr int kLap = 1500;     // frames before the bike is put back at the start of the straight

// What is added to the ride, far from the track (a grid 400 m to the side).
enum class Stills { None, Triggers, Crates, Coins };
constexpr float kCoinTurn = 3;  // degrees per frame

const char* stillsName(Stills k) {
    switch (k) {
    case Stills::Triggers: return "still triggers";
    case Stills::Crates: return "still crates";
    case Stills::Coins: return "spinning coins";
    default: return "";
    }
}

std::vector<SceneObject*> addStills(Runtime& rt, Stills kind, int count) {
    std::vector<SceneObject*> added;
    for (int i = 0; i < count; ++i) {
        SceneObject& o = rt.createObject(kind == Stills::Coins ? "bench_coin" : "bench_still");
        o.transform().setPosition(
            Vec3(400 + 3.0f * static_cast<float>(i % 40), 0.6f, 3.0f * static_cast<float>(i / 40)));
        if (kind == Stills::Coins) {
            auto& c = o.addComponent<SphereCollider>();
            c.setRadius(0.5f);
            c.setTrigger(true);
        } else {
            auto& c = o.addComponent<BoxCollider>();
            c.setTrigger(kind == Stills::Triggers);
        }
        added.push_back(&o);
    }
    return added;
}

std::unique_ptr<Runtime> rideScene(Stills kind = Stills::None, int count = 0,
                                   std::vector<SceneObject*>* added = nullptr) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->loadSceneNow("GamePlay");
    std::vector<SceneObject*> objects = addStills(*rt, kind, count);
    if (added) *added = objects;
    rt->frame(1.0f / 60);
    return rt;
}

void BM_RideFrame(benchmark::State& state) {
    const auto kind = static_cast<Stills>(state.range(0));
    std::vector<SceneObject*> stills;
    auto rt = rideScene(kind, static_cast<int>(state.range(1)), &stills);
    if (kind != Stills::Coins) stills.clear();
    BikeController& bike = *rt->find("rigid_bike")->getComponent<BikeController>();
    const Vec3 start = bike.transform().position();
    // The turn built once, as the bare twin does.
    const Quat turn = glm::angleAxis(glm::radians(kCoinTurn), Vec3(0, 1, 0));
    auto frame1 = [&] {
        for (SceneObject* coin : stills) coin->transform().setLocalRotation(coin->transform().localRotation() * turn);
        rt->system<engine::Input>().setKey("W", bike.bikeSpeed < kCruise);
        rt->frame(1.0f / 60);
    };
    for (int i = 0; i < 180; ++i) frame1();
    int frame = 0;
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        frame1();
        if (++frame % kLap == 0) {
            state.PauseTiming();
            gCounting = false;
            bike.transform().setPosition(start);  // keeps its speed: teleported, not stopped
            gCounting = true;
            state.ResumeTiming();
        }
    }
    gCounting = false;
    state.counters["kmh"] = bike.bikeSpeed;
    state.counters["allocs"] =
        static_cast<double>(gAllocations.load()) / static_cast<double>(std::max<int64_t>(frame, 1));
}

// The same riding frame while the wallet credits 1000 coins, one stored and saved step a frame,
// with its coin images flying.
void BM_RideFrameCrediting(benchmark::State& state) {
    auto rt = rideScene();
    BikeController& bike = *rt->find("rigid_bike")->getComponent<BikeController>();
    const Vec3 start = bike.transform().position();
    for (int i = 0; i < 180; ++i) {
        rt->system<engine::Input>().setKey("W", bike.bikeSpeed < kCruise);
        rt->frame(1.0f / 60);
    }
    int frame = 0;
    for (auto _ : state) {
        if (frame % 1000 == 0) {
            state.PauseTiming();
            Coin::Instance->AddCoins(1000);
            state.ResumeTiming();
        }
        rt->system<engine::Input>().setKey("W", bike.bikeSpeed < kCruise);
        rt->frame(1.0f / 60);
        if (++frame % kLap == 0) {
            state.PauseTiming();
            bike.transform().setPosition(start);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RideFrameCrediting)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

// The ride scene's colliders, the bike and the rider's body hinged to it, rebuilt in Bullet
// alone: the same shapes, poses, mass, inertia and centre of mass, triggers in a group the
// broadphase never pairs (as the runtime keeps them), and per step the wheels' two rays (whose
// hits also place the drawn wheels, as the runtime answers the drawing code's same rays from
// the step's own), with a spring and a drive force.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    // The rider's body hinged to the bike (it leans the rider), with its hinge and spring.
    struct Hinged {
        std::unique_ptr<btSphereShape> shape;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btHingeConstraint> hinge;
        float spring = 0, damper = 0;
    };
    std::vector<Hinged> hinged;
    struct Wheel {
        btVector3 top;  // body axes, from the centre of mass
        float reach, radius, travel, spring, damper, relaxed;
    };
    std::vector<Wheel> wheels;
    float driveForce = 0;
    std::vector<btCollisionObject*> coins;  // turned every step as the ride's coins are

    btCollisionShape* shapeOf(const Collider& c, const Vec3& scale) {
        std::unique_ptr<btCollisionShape> s;
        if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
            s = std::make_unique<btBoxShape>(bt(b->size() * scale * 0.5f));
        } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
            const float r = k->radius() * std::max({scale.x, scale.y, scale.z});
            const float h = std::max(k->height() - 2 * k->radius(), 0.0f);
            if (k->direction() == 0)
                s = std::make_unique<btCapsuleShapeX>(r, h);
            else if (k->direction() == 2)
                s = std::make_unique<btCapsuleShapeZ>(r, h);
            else
                s = std::make_unique<btCapsuleShape>(r, h);
        } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
            s = std::make_unique<btSphereShape>(sp->radius() * scale.x);
        } else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
            auto mesh = std::make_unique<btTriangleMesh>(true, false);
            const auto& v = m->vertices();
            const auto& t = m->triangles();
            for (size_t i = 0; i + 2 < t.size(); i += 3)
                mesh->addTriangle(bt(v[static_cast<size_t>(t[i])] * scale),
                                  bt(v[static_cast<size_t>(t[i + 1])] * scale),
                                  bt(v[static_cast<size_t>(t[i + 2])] * scale), false);
            s = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            meshes.push_back(std::move(mesh));
        }
        shapes.push_back(std::move(s));
        return shapes.back().get();
    }

    explicit BareWorld(Runtime& rt) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        world.getDispatchInfo().m_deterministicOverlappingPairs = true;
        world.setForceUpdateAllAabbs(false);
        BikeController& bike = *rt.find("rigid_bike")->getComponent<BikeController>();
        RigidBody& rb = *bike.m_body;
        const Transform& bt0 = rb.transform();
        const Vec3 com = rb.centerOfMass();
        compound = std::make_unique<btCompoundShape>();
        for (Collider* c : rt.componentsOfType<Collider>()) {
            if (!c->inWorld()) continue;
            const Transform& t = c->transform();
            if (c->attachedRigidBody() == &rb) {
                const Vec3 local = bt0.inverseTransformPoint(t.transformPoint(c->center())) - com;
                const Quat r = glm::inverse(bt0.rotation()) * t.rotation();
                compound->addChildShape(btTransform(bt(r), bt(local)), shapeOf(*c, t.lossyScale()));
                continue;
            }
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapeOf(*c, t.lossyScale()));
            o->setWorldTransform(btTransform(bt(t.rotation()), bt(t.transformPoint(c->center()))));
            if (c->object().name == "bench_coin") coins.push_back(o.get());
            if (c->isTrigger()) {
                o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
                o->setActivationState(ISLAND_SLEEPING);
                world.addCollisionObject(o.get(), 64, 0);
            } else {
                o->setActivationState(ISLAND_SLEEPING);  // as the runtime does: no bounds refresh per step
                world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                         btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            }
            statics.push_back(std::move(o));
        }
        const Vec3 inertia = rb.inertiaTensor();
        btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, compound.get(), bt(inertia));
        body = std::make_unique<btRigidBody>(info);
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setDamping(0, 0.5f);
        body->setCenterOfMassTransform(btTransform(bt(bt0.rotation()), bt(bt0.transformPoint(com))));
        world.addRigidBody(body.get());
        for (HingeJoint* j : rt.componentsOfType<HingeJoint>()) {
            RigidBody* own = j->object().getComponent<RigidBody>();
            if (j->isBuilt() && own && j->connectedBody.get() == &rb) addHinged(*j, *own);
        }
        for (PhysicsWheel* w : {bike.coll_frontWheel.get(), bike.coll_rearWheel.get()}) {
            const Vec3 top = bt0.inverseTransformPoint(w->transform().transformPoint(w->center())) - com;
            const SuspensionSpring s = w->suspensionSpring();
            wheels.push_back({bt(top), w->suspensionDistance() + w->radius(), w->radius(), w->suspensionDistance(),
                              s.spring, std::min(s.damper, 800.0f), s.targetPosition * w->suspensionDistance()});
        }
        driveForce = 300;
    }

    // A body hinged to the bike as the joint holds it: the same mass, inertia, centre of mass,
    // anchor, axis, limits and spring; like the runtime's, it touches nothing.
    void addHinged(const HingeJoint& j, const RigidBody& own) {
        Hinged h;
        const Transform& t = own.transform();
        h.shape = std::make_unique<btSphereShape>(0.1f);
        btRigidBody::btRigidBodyConstructionInfo info(own.mass(), nullptr, h.shape.get(), bt(own.inertiaTensor()));
        h.body = std::make_unique<btRigidBody>(info);
        h.body->setCenterOfMassTransform(btTransform(bt(t.rotation()), bt(t.transformPoint(own.centerOfMass()))));
        h.body->setActivationState(DISABLE_DEACTIVATION);
        h.body->setDamping(0, own.angularDrag());
        world.addRigidBody(h.body.get(), 0, 0);
        if (!own.useGravity()) h.body->setGravity(btVector3(0, 0, 0));
        const btVector3 anchor = bt(t.transformPoint(j.anchor)), axis = bt(t.rotation() * j.axis);
        const btTransform& a = body->getCenterOfMassTransform();
        const btTransform& b = h.body->getCenterOfMassTransform();
        h.hinge = std::make_unique<btHingeConstraint>(*body, *h.body, a.invXform(anchor), b.invXform(anchor),
                                                      a.getBasis().transpose() * axis, b.getBasis().transpose() * axis);
        if (j.useLimits) h.hinge->setLimit(glm::radians(-j.maxAngle), glm::radians(-j.minAngle));
        world.addConstraint(h.hinge.get(), true);
        if (j.useSpring) h.spring = j.spring, h.damper = j.damper;
        hinged.push_back(std::move(h));
    }
    // Puts the bike (and what is hinged to it) back by `offset`, keeping their speeds.
    void shift(const btVector3& offset) {
        for (btRigidBody* b : movers()) {
            btTransform x = b->getCenterOfMassTransform();
            x.setOrigin(x.getOrigin() + offset);
            b->setCenterOfMassTransform(x);
        }
    }
    void setSpeed(const btVector3& v) {
        for (btRigidBody* b : movers()) b->setLinearVelocity(v);
    }
    std::vector<btRigidBody*> movers() const {
        std::vector<btRigidBody*> all{body.get()};
        for (const Hinged& h : hinged) all.push_back(h.body.get());
        return all;
    }

    bool ray(const btVector3& from, const btVector3& to, btVector3& point, btVector3& normal, float& fraction) {
        SkipSelfRay r(from, to, body.get());
        r.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        r.m_collisionFilterMask = btBroadphaseProxy::AllFilter ^ 64;
        r.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world.rayTest(from, to, r);
        if (!r.hasHit()) return false;
        point = r.m_hitPointWorld;
        normal = r.m_hitNormalWorld;
        fraction = r.m_closestHitFraction;
        return true;
    }

    void step() {
        const btQuaternion turn(btVector3(0, 1, 0), glm::radians(kCoinTurn));
        for (btCollisionObject* coin : coins) {
            btTransform x = coin->getWorldTransform();
            x.setRotation(x.getRotation() * turn);
            coin->setWorldTransform(x);
            world.updateSingleAabb(coin);
        }
        const btTransform& t = body->getCenterOfMassTransform();
        const btVector3 down = t.getBasis() * btVector3(0, -1, 0);
        const btVector3 forward = t.getBasis() * btVector3(0, 0, 1);
        for (size_t i = 0; i < wheels.size(); ++i) {
            const Wheel& w = wheels[i];
            const btVector3 top = t * w.top;
            btVector3 point, normal;
            float fraction = 1;
            if (!ray(top, top + down * w.reach, point, normal, fraction)) continue;
            const btVector3 rel = point - body->getCenterOfMassPosition();
            const float compression = w.reach * (1 - fraction);
            const float speed = -body->getVelocityInLocalPoint(rel).dot(normal);
            const float push = std::max(0.0f, w.spring * (compression - w.relaxed) + w.damper * speed);
            body->applyForce(normal * push, rel);
            // The rear wheel drives, holding the cruising speed.
            if (i == 1 && body->getLinearVelocity().dot(forward) < kCruise / 3.6f)
                body->applyForce(forward * driveForce, rel);
        }
        // The hinge's spring, as the runtime's joint applies it before the step.
        for (Hinged& h : hinged) {
            const btVector3 axisWorld =
                body->getWorldTransform().getBasis() * h.hinge->getAFrame().getBasis().getColumn(2);
            const float rel = (h.body->getAngularVelocity() - body->getAngularVelocity()).dot(axisWorld);
            const btVector3 torque = -(h.spring * -h.hinge->getHingeAngle() + h.damper * rel) * axisWorld;
            h.body->applyTorque(torque);
            body->applyTorque(-torque);
        }
        world.stepSimulation(0.02f, 0, 0.02f);
    }
};

void BM_BareBulletStep(benchmark::State& state) {
    auto rt = rideScene(static_cast<Stills>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 60; ++i) rt->frame(1.0f / 60);  // settled on its wheels
    BareWorld bare(*rt);
    rt.reset();  // nothing of the runtime is left running
    for (int i = 0; i < 50; ++i) bare.step();
    bare.setSpeed(btVector3(0, 0, kCruise / 3.6f));
    const btTransform start = bare.body->getCenterOfMassTransform();
    int frame = 0;
    for (auto _ : state) {
        bare.step();
        benchmark::DoNotOptimize(bare.body->getCenterOfMassPosition());
        if (++frame % kLap == 0) {
            state.PauseTiming();
            bare.shift(start.getOrigin() - bare.body->getCenterOfMassPosition());
            state.ResumeTiming();
        }
    }
    state.counters["kmh"] = bare.body->getLinearVelocity().length() * 3.6f;
    state.counters["contacts"] = bare.world.getDispatcher()->getNumManifolds();
}

// Each ride and its bare twin, plain and with 150 and 1,500 of each kind of still thing.
void rows(benchmark::internal::Benchmark* b) {
    b->Args({0, 0});
    for (int kind = 1; kind <= 3; ++kind)
        for (int count : {150, 1500}) b->Args({kind, count});
}
BENCHMARK(BM_RideFrame)->Apply(rows)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareBulletStep)->Apply(rows)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LoadRideScene(benchmark::State& state) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    for (auto _ : state) {
        rt->loadSceneNow("GamePlay");
        rt->frame(1.0f / 60);  // the old scene goes and the new one starts
    }
}
BENCHMARK(BM_LoadRideScene)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The console output, then a table of the medians: each ride beside its bare twin and the plain ride.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.aggregate_name != "median") continue;
            Median& m = medians_[r.run_name.function_name + r.run_name.args];
            m.microseconds = r.GetAdjustedRealTime();
            auto it = r.counters.find("allocs");
            if (it != r.counters.end()) m.allocations = it->second.value;
        }
    }
    void printTable() const {
        auto get = [&](const std::string& name) {
            auto it = medians_.find(name);
            return it == medians_.end() ? Median{} : it->second;
        };
        const Median plain = get("BM_RideFrame0/0");
        std::printf("\n%-28s %10s %10s %8s %12s %14s\n", "ride frame (medians)", "game us", "bare us", "ratio",
                    "x plain ride", "allocs/frame");
        auto row = [&](const std::string& label, const std::string& args) {
            const Median game = get("BM_RideFrame" + args), bare = get("BM_BareBulletStep" + args);
            if (game.microseconds <= 0) return;
            std::printf("%-28s %10.2f %10.2f %7.2fx %11.2fx %14.1f\n", label.c_str(), game.microseconds,
                        bare.microseconds, bare.microseconds > 0 ? game.microseconds / bare.microseconds : 0.0,
                        plain.microseconds > 0 ? game.microseconds / plain.microseconds : 0.0, game.allocations);
        };
        row("plain", "0/0");
        for (int kind = 1; kind <= 3; ++kind)
            for (int count : {150, 1500})
                row("+ " + std::to_string(count) + " " + stillsName(static_cast<Stills>(kind)),
                    std::to_string(kind) + "/" + std::to_string(count));
    }

private:
    struct Median {
        double microseconds = 0;
        double allocations = 0;
    };
    std::map<std::string, Median> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
