// [SECTION] Bullet set-up
// [SECTION] Registration: bodies, colliders, wheels
// [SECTION] Building bodies and collider objects
// [SECTION] The step
// [SECTION] Joints
// [SECTION] Triggers
// [SECTION] Ray casts
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TyreSolver.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btTransformUtil.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

namespace engine {

namespace {

bool finitePose(const BodyPose& p) {
    return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z) &&
           std::isfinite(p.rotation.w) && std::isfinite(p.rotation.x) && std::isfinite(p.rotation.y) &&
           std::isfinite(p.rotation.z);
}

bool finiteMotion(const btRigidBody& rb) {
    const btVector3 v = rb.getLinearVelocity(), w = rb.getAngularVelocity();
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()) && std::isfinite(w.x()) &&
           std::isfinite(w.y()) && std::isfinite(w.z());
}

// What a Bullet collision object stands for (its user index); the user pointer is the component.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };
// Triggers sit in a group of their own with an empty mask: the broadphase never pairs them and
// rays skip them; the trigger pass tests their overlaps itself after the step.
constexpr int kTriggerGroup = 64;

// Where a collider's shape sits: relative to its body's object (position in metres, unscaled body
// axes), or in the world for a static collider; and the lossy scale the shape was built for.
struct Placement {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
};

// Composed from the local poses up to the body, so it stays bit-identical while nothing moves
// relative to the body (comparing it each step finds colliders that were moved or rescaled).
Placement placementOf(const Collider& c, const RigidBody* owner) {
    const Transform& t = c.object().transform();
    if (!owner) return {t.transformPoint(c.center()), t.rotation(), t.lossyScale()};
    const SceneObject* bodyObject = &owner->object();
    Vec3 p = c.center();
    Quat r = identityQuat();
    for (const SceneObject* o = &c.object(); o && o != bodyObject; o = o->transform().parent()) {
        const Transform& ot = o->transform();
        p = ot.localRotation() * (p * ot.localScale()) + ot.localPosition();
        r = ot.localRotation() * r;
    }
    p *= bodyObject->transform().lossyScale();
    return {p, glm::normalize(r), t.lossyScale()};
}

bool finiteRotation(const Quat& q) {
    // A unit quaternion's parts are at most 1: the sum is finite exactly when they all are.
    return std::isfinite(q.w + q.x + q.y + q.z);
}

bool samePlacement(const Placement& p, const Vec3& position, const Quat& rotation, const Vec3& scale) {
    return p.position == position && p.rotation == rotation && p.scale == scale;
}

// The pose of a body's object, from the simulation.
BodyPose simulatedPose(const btRigidBody& rb, const Vec3& center) {
    const btTransform& x = rb.getCenterOfMassTransform();
    const Quat r = glm::normalize(toQuat(x.getRotation()));
    return {toVec3(x.getOrigin()) - r * center, r};
}

// Diagonal of R·diag(d)·Rᵀ: a shape's principal inertia seen in the body's axes (products of
// inertia are dropped, the body keeps a diagonal tensor).
Vec3 rotatedDiagonal(const Quat& q, const Vec3& d) {
    const glm::mat3 m = glm::mat3_cast(q);
    Vec3 out(0);
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k) out[row] += m[k][row] * m[k][row] * d[k];
    return out;
}

}  // namespace

// ---- [SECTION] Bullet set-up ---------------------------------------------------------------

namespace {

// Bullet lays out pools of 4096 contact manifolds and 4096 collision algorithms up front, 4.3 MB
// written through at once; a ride has a few dozen of each, so 256 leave room many times over,
// and past a full pool Bullet takes more from the heap.
btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config{collisionPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btDbvt stillTriggers;  // leaves: the objects of triggers without a body, at their shape's bounds
};

PhysicsWorld::PhysicsWorld(Runtime& runtime, const PhysicsWorldSettings& settings)
    : runtime_(runtime), settings_(settings), bullet_(std::make_unique<Bullet>()) {
    btDiscreteDynamicsWorld& w = bullet_->world;
    w.setGravity(toBt(settings_.gravity));
    w.getSolverInfo().m_numIterations = std::max(settings_.solverIterations, 1);
    w.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // Pairs are processed sorted by proxy id, not in hash order.
    w.getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Only moving objects get their bounds refreshed each step; static ones when they are moved.
    w.setForceUpdateAllAabbs(false);
    // Room in the step's scratch for a busy scene from the start, so the first crowded steps
    // of a ride allocate nothing either.
    constexpr size_t kScratch = 64;
    for (auto* v : {&found_, &movers_}) v->reserve(kScratch);
    current_.reserve(kScratch);
    stillHits_.reserve(kScratch);
    touched_.reserve(kScratch);
    dirty_.reserve(kScratch);
    movedStill_.reserve(kScratch);
    syncStill_.reserve(kScratch);
    syncList_.reserve(kScratch);
    solverBodies_.reserve(8);
    rayStack_.reserve(kScratch);
}

PhysicsWorld::~PhysicsWorld() {
    // Components outlive the world only in unusual teardowns; let go of them quietly.
    for (PhysicsWheel* wheel : wheels_) wheel->world_ = nullptr;
    for (Joint* j : joints_) {
        dropConstraint(*j);
        j->world_ = nullptr;
    }
    for (RigidBody* b : bodies_)
        if (b->body_ && b->body_->isInWorld()) takeOut(*b->body_);
    for (Collider* c : colliders_) {
        dropOwnObject(*c);
        c->world_ = nullptr;
        c->body_ = nullptr;
    }
    for (RigidBody* b : bodies_) {
        b->body_.reset();
        b->compound_.reset();
        b->children_.clear();
        b->world_ = nullptr;
    }
    for (Collider* c : colliders_) c->shape_ = ColliderShape{};
}

btDiscreteDynamicsWorld& PhysicsWorld::dynamicsWorld() { return bullet_->world; }

float PhysicsWorld::interpolationAlpha() const {
    const Time& t = runtime_.time();
    const double dt = Time::kFixedDeltaTime;
    const double past = t.time - static_cast<double>(t.physicsSteps) * dt;
    return static_cast<float>(std::clamp(past / dt, 0.0, 1.0));
}

RigidBody* PhysicsWorld::bodyOf(const SceneObject& object) const {
    for (const SceneObject* o = &object; o; o = o->transform().parent()) {
        auto it = bodyByObject_.find(o);
        if (it != bodyByObject_.end()) return it->second;
    }
    return nullptr;
}

// ---- [SECTION] Registration: bodies, colliders, wheels -------------------------------------

void PhysicsWorld::addBody(RigidBody& b) {
    settle();
    if (b.world_) return;
    b.world_ = this;
    worldChanged();
    if (!b.id_) b.id_ = nextId_++;
    bodies_.push_back(&b);
    bodyByObject_.try_emplace(&b.object(), &b);

    b.compound_ = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound_.get(), btVector3(1, 1, 1));
    info.m_linearDamping = 0;  // drag is ours
    info.m_angularDamping = 0;
    b.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b.body_;
    rb.setUserIndex(kBodyObject);
    rb.setUserPointer(&b);
    rb.setActivationState(DISABLE_DEACTIVATION);
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    const Transform& t = b.transform();
    b.appliedCenter_ = Vec3(0);
    rb.setCenterOfMassTransform(toBt(t.position(), t.rotation()));
    b.written_ = b.previous_ = b.current_ = {t.position(), t.rotation()};

    // Take over the colliders that now move with this body (from a body further up, or static).
    std::vector<RigidBody*> losers;
    for (Collider* c : colliders_) {
        if (c->body_ == &b || bodyOf(c->object()) != &b) continue;
        if (c->body_) losers.push_back(c->body_);
        attach(*c, &b);
    }
    rebuildBody(b);
    rb.setLinearVelocity(b.isKinematic() ? btVector3(0, 0, 0) : toBt(b.pendingVelocity_));
    rb.setAngularVelocity(b.isKinematic() || b.freezeRotation() ? btVector3(0, 0, 0) : toBt(b.pendingAngular_));
    for (RigidBody* other : bodies_)
        if (std::find(losers.begin(), losers.end(), other) != losers.end()) rebuildBody(*other);
}

void PhysicsWorld::removeBody(RigidBody& b) {
    settle();
    if (b.world_ != this) return;
    worldChanged();
    btRigidBody& rb = *b.body_;
    b.pendingVelocity_ = toVec3(rb.getLinearVelocity());
    b.pendingAngular_ = toVec3(rb.getAngularVelocity());
    for (Joint* j : joints_)
        if (j->builtOwn_ == &rb || j->builtOther_ == &rb) dropConstraint(*j);
    if (rb.isInWorld()) takeOut(rb);
    std::erase(bodies_, &b);
    auto it = bodyByObject_.find(&b.object());
    if (it != bodyByObject_.end() && it->second == &b) {
        bodyByObject_.erase(it);
        for (RigidBody* other : bodies_)
            if (&other->object() == &b.object()) {
                bodyByObject_.emplace(&other->object(), other);
                break;
            }
    }
    b.world_ = nullptr;

    // Its colliders go to the next body up, or become static, on the next settle().
    for (Collider* c : colliders_) {
        if (c->body_ != &b) continue;
        c->body_ = nullptr;
        c->childIndex_ = -1;
        c->shapeStale_ = true;
        pendingAttach_.insert(c);
    }
    b.children_.clear();
    b.body_.reset();
    b.compound_.reset();
}

void PhysicsWorld::bodyChanged(RigidBody& b) {
    settle();
    if (b.world_ != this) return;
    worldChanged();
    btRigidBody& rb = *b.body_;
    // Re-added so a change between kinematic and dynamic also changes the broadphase group.
    if (rb.isInWorld()) takeOut(rb);
    applyBodySettings(b);
    if (b.isKinematic()) {
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
    }
    if (b.freezeRotation()) rb.setAngularVelocity(btVector3(0, 0, 0));
    addToWorld(b);
}

void PhysicsWorld::centerChanged(RigidBody& b) {
    settle();
    if (b.world_ != this) return;
    const Vec3 old = b.appliedCenter_;
    const Vec3 now = b.settings_.centerOfMass.value_or(b.autoCenter_);
    if (now == old) return;
    worldChanged();
    const BodyPose pose = simulatedPose(*b.body_, old);
    b.appliedCenter_ = now;
    for (size_t i = 0; i < b.children_.size(); ++i) {
        const Collider& c = *b.children_[i];
        b.compound_->updateChildTransform(static_cast<int>(i), toBt(c.placedPosition_ - now, c.placedRotation_), false);
    }
    b.compound_->recalculateLocalAabb();
    placeBody(b, pose.position, pose.rotation, old);
    // Cached contacts were stored around the old centre.
    bullet_->world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(b.body_->getBroadphaseHandle(),
                                                                                   &bullet_->dispatcher);
    bullet_->world.updateSingleAabb(b.body_.get());
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.world_) return;
    c.world_ = this;
    if (!c.id_) c.id_ = nextId_++;
    c.order_ = nextOrder_++;
    colliders_.push_back(&c);
    c.shapeStale_ = true;
    RigidBody* owner = bodyOf(c.object());
    attach(c, owner);
    if (owner) deferRebuild(*owner);
}

void PhysicsWorld::deferRebuild(RigidBody& b) {
    if (b.rebuildPending_) return;
    b.rebuildPending_ = true;
    pendingRebuilds_.push_back(&b);
}

void PhysicsWorld::settle() {
    if (!pendingAttach_.empty()) {
        // In registration order, so the world is the same however the set hashes.
        std::unordered_set<Collider*> detached;
        detached.swap(pendingAttach_);
        for (Collider* c : colliders_) {
            if (!detached.count(c)) continue;
            RigidBody* owner = bodyOf(c->object());
            attach(*c, owner);
            if (owner) deferRebuild(*owner);
        }
    }
    while (!pendingRebuilds_.empty()) {
        RigidBody* b = pendingRebuilds_.back();
        pendingRebuilds_.pop_back();
        if (b->rebuildPending_ && b->world_ == this) rebuildBody(*b);
    }
}

void PhysicsWorld::removeCollider(Collider& c) {
    // No settle() here: tearing down an object with many colliders must not first give each
    // of them an object of its own.
    if (c.world_ != this) return;
    pendingAttach_.erase(&c);
    RigidBody* owner = c.body_;
    std::erase(colliders_, &c);
    c.world_ = nullptr;
    listsStale_ = true;
    listStill(c, false);
    dropOwnObject(c);
    worldChanged();
    c.body_ = nullptr;
    if (owner) rebuildBody(*owner);
    c.shape_ = ColliderShape{};  // only now: the old compound pointed at it
    c.shapeStale_ = true;
    triggers_.remove(c);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (c.world_ != this) return;
    c.shapeStale_ = true;
    RigidBody* owner = c.body_;
    attach(c, owner);  // takes the body out of the world until it is rebuilt
    if (owner) deferRebuild(*owner);
}

void PhysicsWorld::addWheel(PhysicsWheel& wheel) {
    if (wheel.world_) return;
    wheel.world_ = this;
    wheels_.push_back(&wheel);
}

void PhysicsWorld::removeWheel(PhysicsWheel& wheel) {
    if (wheel.world_ != this) return;
    wheel.world_ = nullptr;
    std::erase(wheels_, &wheel);
}

// ---- [SECTION] Building bodies and collider objects ----------------------------------------

// Gives `c` to `body` (null: static). Triggers and static colliders have an object of their own;
// a body's other colliders live in its compound (the caller rebuilds the bodies concerned).
void PhysicsWorld::attach(Collider& c, RigidBody* body) {
    // A body losing a compound child leaves the world until its rebuild, so Bullet never touches
    // the compound while the child's shape is replaced.
    if (c.body_ && c.childIndex_ >= 0 && c.body_->body_ && c.body_->body_->isInWorld()) takeOut(*c.body_->body_);
    c.body_ = body;
    c.childIndex_ = -1;
    c.shapeStale_ = true;
    c.syncedStamp_ = 0;
    listsStale_ = true;
    worldChanged();
    // A still collider's Transform tells the world when it moves; a body's colliders are
    // looked at every step anyway.
    c.object().transform().setWatch(body ? nullptr : staticWatch_);
    listStill(c, !body);
    if (c.isTrigger_ || !body) {
        buildOwnObject(c);
    } else if (c.object_) {
        dropOwnObject(c);
        // The shape may still be in a compound being replaced; it is rebuilt with the body.
    }
}

void PhysicsWorld::buildOwnObject(Collider& c) {
    btDiscreteDynamicsWorld& w = bullet_->world;
    dropOwnObject(c);
    const Placement p = placementOf(c, c.body_);
    ColliderShape shape = c.makeShape(p.scale);
    c.object_ = std::make_unique<btCollisionObject>();
    c.shape_ = std::move(shape);
    c.placedPosition_ = p.position;
    c.placedRotation_ = p.rotation;
    c.placedScale_ = p.scale;
    c.syncedPlaceStamp_ = c.object().transform().placeStamp();
    c.shapeStale_ = false;
    c.turnPending_ = false;
    c.turnsInPlace_ = turnsInPlace(c, c.object().transform());
    listsStale_ = true;
    worldChanged();
    btCollisionObject& o = *c.object_;
    o.setCollisionShape(c.shape_.shape.get());
    o.setUserIndex(kColliderObject);
    o.setUserPointer(&c);
    o.setFriction(c.friction_);
    o.setRestitution(c.bounciness_);
    // Asleep reads as "not moving" to Bullet's bounds refresh; a static object still collides.
    o.setActivationState(c.body_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    int flags = 0;
    if (c.isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (!c.body_) flags |= btCollisionObject::CF_STATIC_OBJECT;
    o.setCollisionFlags(flags);
    placeOwnObject(c);
    if (c.isTrigger_ && !c.body_) {
        c.stillLeaf_ = bullet_->stillTriggers.insert(leafBounds(c), &o);
        if (c.stillListed_) watchTurnsOf(c.object().transform());
        return;
    }
    if (c.isTrigger_) {
        w.addCollisionObject(&o, kTriggerGroup, 0);
    } else {
        // In the broadphase as Bullet would put it there, but not in Bullet's list of objects:
        // its passes over that list each step (bounds, islands) would only pass a still collider
        // by. Contacts, rays and sweeps find it through the broadphase.
        btVector3 lo, hi;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        o.setBroadphaseHandle(w.getBroadphase()->createProxy(
            lo, hi, o.getCollisionShape()->getShapeType(), &o, btBroadphaseProxy::StaticFilter,
            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter, w.getDispatcher()));
    }
    listInWorld(o);
}

void PhysicsWorld::placeOwnObject(Collider& c) {
    if (!c.object_) return;
    Vec3 position = c.placedPosition_;
    Quat rotation = c.placedRotation_;
    if (c.body_ && c.body_->body_) {
        const BodyPose pose = simulatedPose(*c.body_->body_, c.body_->appliedCenter_);
        position = pose.position + pose.rotation * c.placedPosition_;
        rotation = pose.rotation * c.placedRotation_;
    }
    c.object_->setWorldTransform(toBt(position, rotation));
    if (c.stillLeaf_) {
        // Leaves are kept a little larger so a swaying trigger stays put in the tree; the trigger
        // pass tests the exact bounds.
        constexpr btScalar kLeafMargin = 0.05f;  // m
        btDbvtVolume bounds = leafBounds(c);
        bullet_->stillTriggers.update(c.stillLeaf_, bounds, kLeafMargin);
    } else if (c.object_->getBroadphaseHandle()) {
        bullet_->world.updateSingleAabb(c.object_.get());
        worldChanged();
    }
}

void PhysicsWorld::dropOwnObject(Collider& c) {
    if (!c.object_) return;
    if (c.stillLeaf_)
        bullet_->stillTriggers.remove(c.stillLeaf_);
    else if (c.object_->getBroadphaseHandle())
        takeOut(*c.object_);
    c.stillLeaf_ = nullptr;
    c.turnPending_ = false;
    c.object_.reset();
    worldChanged();
    if (c.turnsUnwatched_) watchTurnsOf(c.object().transform());
}

void PhysicsWorld::takeOut(btCollisionObject& o) {
    btDiscreteDynamicsWorld& w = bullet_->world;
    if (btRigidBody* rb = btRigidBody::upcast(&o)) {
        w.removeRigidBody(rb);
    } else if (o.getWorldArrayIndex() >= 0) {
        w.removeCollisionObject(&o);
    } else if (btBroadphaseProxy* proxy = o.getBroadphaseHandle()) {
        // What Bullet's removal does in the broadphase.
        w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, w.getDispatcher());
        w.getBroadphase()->destroyProxy(proxy, w.getDispatcher());
        o.setBroadphaseHandle(nullptr);
    }
    // Bullet fills the gap with its last object; so does the list with the still colliders in it.
    const int i = o.getUserIndex3();
    if (i < 0 || i >= static_cast<int>(worldOrder_.size())) return;
    const auto at = static_cast<size_t>(i);
    if (worldOrder_[at] != &o) return;
    worldOrder_[at] = worldOrder_.back();
    worldOrder_.pop_back();
    if (at < worldOrder_.size()) worldOrder_[at]->setUserIndex3(i);
    o.setUserIndex3(-1);
    worldOrderStale_ = true;
}

void PhysicsWorld::listInWorld(btCollisionObject& o) {
    o.setUserIndex3(static_cast<int>(worldOrder_.size()));
    worldOrder_.push_back(&o);
}

// Bullet's own list holds only what is really in it, in the order the full list gives them.
void PhysicsWorld::restoreWorldOrder() {
    if (!worldOrderStale_) return;
    worldOrderStale_ = false;
    btCollisionObjectArray& objects = bullet_->world.getCollisionObjectArray();
    int n = 0;
    for (btCollisionObject* o : worldOrder_) {
        if (o->getWorldArrayIndex() < 0) continue;  // a still collider
        objects[n] = o;
        o->setWorldArrayIndex(n++);
    }
    assert(n == objects.size());
}

void PhysicsWorld::listStill(Collider& c, bool still) {
    if (still == c.stillListed_) return;
    c.stillListed_ = still;
    Transform& t = c.object().transform();
    if (still) {
        stillByTransform_.emplace(&t, &c);
    } else {
        for (auto [it, end] = stillByTransform_.equal_range(&t); it != end; ++it)
            if (it->second == &c) {
                stillByTransform_.erase(it);
                break;
            }
        c.turnsUnwatched_ = false;
    }
    watchTurnsOf(t);
}

// A still trigger that turns in place takes its turns only when something comes near it
// (applyTurn). While it is the only still collider of its Transform, the watch need not list
// the Transform's own turns (a spinning coin is then not looked at each step): applyTurn finds
// one it has not taken from the stamp. A move or a rescale is still listed.
void PhysicsWorld::watchTurnsOf(Transform& t) {
    auto [first, end] = stillByTransform_.equal_range(&t);
    const bool alone = first != end && std::next(first) == end;
    bool unwatched = false;
    for (auto it = first; it != end; ++it) {
        Collider& c = *it->second;
        const bool now = alone && c.turnsInPlace_ && c.stillLeaf_;
        // Watched again: a turn not taken yet waits as the watch would have left it.
        if (c.turnsUnwatched_ && !now && t.stamp() != c.syncedStamp_ && t.placeStamp() == c.syncedPlaceStamp_) {
            c.syncedStamp_ = t.stamp();
            c.turnPending_ = true;
        }
        c.turnsUnwatched_ = now;
        unwatched = now;
    }
    t.setWatchTurns(!unwatched);
}

// A still trigger's leaf in the tree: its shape's bounds, or for one that turns in place bounds
// that hold it however it turns (so turning it needs nothing of the tree).
btDbvtVolume PhysicsWorld::leafBounds(const Collider& c) const {
    const btCollisionObject& o = *c.object_;
    btVector3 lo, hi;
    if (turnsInPlace(c, c.object().transform())) {
        btTransform identity;
        identity.setIdentity();
        o.getCollisionShape()->getAabb(identity, lo, hi);
        const btScalar reach = (((hi + lo) * 0.5f).length() + ((hi - lo) * 0.5f).length()) * 1.001f + 1e-4f;
        return btDbvtVolume::FromCR(o.getWorldTransform().getOrigin(), reach);
    }
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    return btDbvtVolume::FromMM(lo, hi);
}

void PhysicsWorld::applyTurn(Collider& c) {
    if (c.turnsUnwatched_) {
        Transform& t = c.object().transform();
        // A move would have been listed and synced: a newer stamp at the same place is a turn.
        if (t.stamp() != c.syncedStamp_ && t.placeStamp() == c.syncedPlaceStamp_) {
            c.syncedStamp_ = t.stamp();
            c.turnPending_ = true;
            if (!finiteRotation(t.localRotation())) {
                c.turnsInPlace_ = false;
                watchTurnsOf(t);
            }
        }
    }
    if (!c.turnPending_) return;
    c.turnPending_ = false;
    const Quat r = c.object().transform().rotation();
    if (r == c.placedRotation_) return;
    c.placedRotation_ = r;
    placeOwnObject(c);
}

void PhysicsWorld::placeAttachedTriggers(RigidBody& b) {
    refreshLists();
    for (Collider* c : carried_)
        if (c->body_ == &b && c->object_) placeOwnObject(*c);
}

void PhysicsWorld::placeAttachedTriggers() {
    refreshLists();
    for (Collider* c : carried_)
        if (c->body_ && c->object_) placeOwnObject(*c);
}

void PhysicsWorld::refreshLists() {
    if (!listsStale_) return;
    listsStale_ = false;
    moving_.clear();
    carried_.clear();
    triggerList_.clear();
    for (Collider* c : colliders_) {
        if (c->body_) moving_.push_back(c);
        if (c->body_ && c->object_) carried_.push_back(c);
        if (c->isTrigger_) triggerList_.push_back(c);
    }
}

// Builds the compound shape around the centre of mass and the mass properties, keeping the
// object's pose and the motion of the body's points.
void PhysicsWorld::rebuildBody(RigidBody& b) {
    ++bodyRebuilds_;
    b.rebuildPending_ = false;
    worldChanged();
    btRigidBody& rb = *b.body_;
    const Vec3 oldCenter = b.appliedCenter_;
    const BodyPose pose = simulatedPose(rb, oldCenter);
    if (rb.isInWorld()) takeOut(rb);

    b.children_.clear();
    for (Collider* c : colliders_)
        if (c->body_ == &b && !c->isTrigger_) b.children_.push_back(c);

    // Shapes, and the colliders' centre of mass and inertia with the mass shared out by volume.
    float volume = 0;
    Vec3 weighted(0);
    std::vector<ShapeMass> masses;
    for (Collider* c : b.children_) {
        const Placement p = placementOf(*c, &b);
        if (c->shapeStale_ || !c->shape_.shape || p.scale != c->placedScale_) c->shape_ = c->makeShape(p.scale);
        c->placedPosition_ = p.position;
        c->placedRotation_ = p.rotation;
        c->placedScale_ = p.scale;
        c->shapeStale_ = false;
        masses.push_back(c->massOf(p.scale));
        volume += masses.back().volume;
        weighted += masses.back().volume * p.position;
    }
    if (volume > 0) {
        b.autoCenter_ = weighted / volume;
        Vec3 inertia(0);
        for (size_t i = 0; i < b.children_.size(); ++i) {
            const float share = masses[i].volume / volume;
            const Vec3 d = b.children_[i]->placedPosition_ - b.autoCenter_;
            const float dd = glm::dot(d, d);
            inertia += share * (rotatedDiagonal(b.children_[i]->placedRotation_, masses[i].unitInertia) +
                                Vec3(dd - d.x * d.x, dd - d.y * d.y, dd - d.z * d.z));
        }
        b.autoUnitInertia_ = inertia;
    } else {
        b.autoCenter_ = Vec3(0);
        b.autoUnitInertia_ = Vec3(0.1f);  // a solid ball of 0.5 m radius
    }
    b.appliedCenter_ = b.settings_.centerOfMass.value_or(b.autoCenter_);

    // Bullet's tree over the children degenerates to a list when many of them overlap, and
    // building it then takes quadratic time; past a few hundred children a plain list is faster.
    constexpr size_t kMaxTreeChildren = 256;
    auto compound = std::make_unique<btCompoundShape>(b.children_.size() <= kMaxTreeChildren);
    for (size_t i = 0; i < b.children_.size(); ++i) {
        Collider& c = *b.children_[i];
        compound->addChildShape(toBt(c.placedPosition_ - b.appliedCenter_, c.placedRotation_), c.shape_.shape.get());
        c.childIndex_ = static_cast<int>(i);
    }
    rb.setCollisionShape(compound.get());
    b.compound_ = std::move(compound);
    if (!b.children_.empty()) {
        rb.setFriction(b.children_.front()->friction_);
        rb.setRestitution(b.children_.front()->bounciness_);
        rb.setRollingFriction(b.children_.front()->rollingFriction_);
        rb.setSpinningFriction(b.children_.front()->rollingFriction_);
    }
    applyBodySettings(b);
    placeBody(b, pose.position, pose.rotation, oldCenter);
    addToWorld(b);
    placeAttachedTriggers(b);
}

void PhysicsWorld::applyBodySettings(RigidBody& b) {
    btRigidBody& rb = *b.body_;
    const RigidBodySettings& s = b.settings_;
    if (s.isKinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        const float mass = std::isfinite(s.mass) ? std::max(s.mass, 1e-6f) : 1.0f;
        Vec3 inertia = s.inertiaTensor.value_or(b.autoUnitInertia_ * mass);
        inertia = glm::max(inertia, Vec3(0));
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMassProps(mass, toBt(inertia));
    }
    rb.setAngularFactor(s.freezeRotation ? 0.0f : 1.0f);
    // Bullet sweeps a ball of this radius when the body moves more than the threshold in a step.
    if (s.canSleep) {
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.setSleepingThresholds(std::max(s.sleepVelocity, 0.0f), std::max(s.sleepAngularVelocity, 0.0f));
    } else {
        rb.forceActivationState(DISABLE_DEACTIVATION);
    }
    if (s.contactStiffness > 0) {
        rb.setContactStiffnessAndDamping(s.contactStiffness, std::max(s.contactDamping, 0.0f));
    } else if (rb.getCollisionFlags() & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING);
    }
    rb.setCcdMotionThreshold(s.continuousRadius > 0 ? s.continuousRadius * 0.5f : 0.0f);
    rb.setCcdSweptSphereRadius(s.continuousRadius);
    rb.setGravity(s.useGravity && !s.isKinematic ? toBt(settings_.gravity) : btVector3(0, 0, 0));
    rb.updateInertiaTensor();
}

// Puts the body's centre of mass under the object's pose. When the centre moved inside the body,
// the centre's velocity changes so every point of the body keeps its velocity.
void PhysicsWorld::placeBody(RigidBody& b, const Vec3& position, const Quat& rotation, const Vec3& oldCenter) {
    btRigidBody& rb = *b.body_;
    const Vec3 shift = rotation * (b.appliedCenter_ - oldCenter);
    if (shift != Vec3(0) && !b.isKinematic())
        rb.setLinearVelocity(rb.getLinearVelocity() + rb.getAngularVelocity().cross(toBt(shift)));
    rb.setCenterOfMassTransform(toBt(position + rotation * b.appliedCenter_, rotation));
}

void PhysicsWorld::teleport(RigidBody& b, const Vec3& position, const Quat& rotation) {
    settle();
    worldChanged();
    btRigidBody& rb = *b.body_;
    rb.activate(true);
    rb.setCenterOfMassTransform(toBt(position + rotation * b.appliedCenter_, rotation));
    btDiscreteDynamicsWorld& w = bullet_->world;
    if (rb.getBroadphaseHandle()) {
        w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(rb.getBroadphaseHandle(),
                                                                          &bullet_->dispatcher);
        w.updateSingleAabb(&rb);
    }
    b.written_ = b.previous_ = b.current_ = {position, rotation};
    placeAttachedTriggers(b);
}

// Bullet's filter groups: a body of layer 0 keeps Bullet's default group and mask; a body of
// another layer gets a group bit of its own (above Bullet's six) and a mask without the layers
// it ignores. A body that detects no collisions is in no group: no pair, contact or ray finds it.
namespace {
constexpr int kLayers = 21;
int layerBit(int layer) { return layer == 0 ? btBroadphaseProxy::DefaultFilter : 1 << (layer + 5); }
}  // namespace

void PhysicsWorld::addToWorld(RigidBody& b) {
    worldChanged();
    btRigidBody& rb = *b.body_;
    const int layer = b.object().layer;
    if (!b.detectCollisions()) {
        bullet_->world.addRigidBody(&rb, 0, 0);
    } else if (layer <= 0 || layer >= kLayers) {
        bullet_->world.addRigidBody(&rb);
    } else {
        int mask = btBroadphaseProxy::AllFilter;
        for (int m = 0; m < kLayers; ++m)
            if (layerIgnores_[layer] & (1u << m)) mask &= ~layerBit(m);
        if (b.isKinematic()) mask &= ~btBroadphaseProxy::StaticFilter;
        bullet_->world.addRigidBody(&rb, layerBit(layer), mask);
    }
    listInWorld(rb);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kLayers || b >= kLayers || layersCollide(a, b) == collide) return;
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        if (collide)
            layerIgnores_[x] &= ~(1u << y);
        else
            layerIgnores_[x] |= 1u << y;
    }
    // Layer 0 keeps Bullet's default filter; the other side's mask carries the rule.
    worldChanged();
    for (RigidBody* body : bodies_) {
        const int layer = body->object().layer;
        if ((layer != a && layer != b) || !body->body_->isInWorld()) continue;
        takeOut(*body->body_);
        addToWorld(*body);
    }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayers || b >= kLayers) return true;
    return !(layerIgnores_[a] & (1u << b));
}

// ---- [SECTION] The step --------------------------------------------------------------------

void PhysicsWorld::step(float dt) {
    settle();
    if (!(dt > 0)) return;
    ++steps_;
    syncColliders();
    syncBodies(dt);
    syncJoints(dt);
    stepWheels(dt);
    applyDrag(dt);
    restoreWorldOrder();
    bullet_->world.stepSimulation(dt, 0, dt);
    worldChanged();
    writeBack();
    updateMoverBounds();  // ray casts and triggers see the new poses
    updateTriggers();
}

// What Bullet's own bounds refresh does, visiting only what moves instead of every object: the
// still ones sleep and it would pass them by. In the world's order, as it would.
void PhysicsWorld::updateMoverBounds() {
    refreshLists();
    movers_.clear();
    for (RigidBody* b : bodies_)
        if (b->body_ && b->body_->isInWorld()) movers_.push_back(b->body_.get());
    for (Collider* c : carried_)
        if (c->object_ && c->object_->getBroadphaseHandle()) movers_.push_back(c->object_.get());
    std::sort(movers_.begin(), movers_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    for (btCollisionObject* o : movers_)
        if (o->isActive()) bullet_->world.updateSingleAabb(o);
    worldChanged();
    // Objects that keep still pass into the broadphase's tree of fixed leaves a few steps after
    // they come, one leaf at a time, which makes a deep tree; rebuilt whole once they are in (and
    // then left as built, not reworked a leaf a step), the rays that walk it meet fewer nodes.
    // Which pairs and hits there are does not depend on the tree's shape.
    btDbvtBroadphase& broadphase = bullet_->broadphase;
    if (broadphase.m_sets[1].m_leaves != fixedLeaves_) {
        broadphase.m_sets[1].optimizeTopDown();
        broadphase.m_fixedleft = 0;
        fixedLeaves_ = broadphase.m_sets[1].m_leaves;
    }
}

// A still trigger (ball, box or capsule) centred on its object, whose Transform is finite and
// unmirrored: turning the object about itself leaves the shape's centre where it was to the bit.
bool PhysicsWorld::turnsInPlace(const Collider& c, const Transform& t) {
    if (c.body_ || !c.isTrigger_ || !c.shape_.shape) return false;
    const int type = c.shape_.shape->getShapeType();
    if (type != SPHERE_SHAPE_PROXYTYPE && type != BOX_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return false;
    const Vec3& center = c.center_;
    const Vec3& s = t.localScale();
    auto positive = [](float v) { return v > 0 && std::isfinite(v); };
    return center.x == 0 && center.y == 0 && center.z == 0 && !std::signbit(center.x) && !std::signbit(center.y) &&
           !std::signbit(center.z) && positive(s.x) && positive(s.y) && positive(s.z) &&
           finiteRotation(t.localRotation());
}

// Colliders that changed body (reparented objects, bodies added further up) or were moved,
// rotated or scaled relative to their body (or the world, for static ones). A body's colliders
// are looked at every step; still ones only when their Transform changed. In the order of
// colliders_, as one pass over all of them would go.
void PhysicsWorld::syncColliders() {
    refreshLists();
    std::vector<RigidBody*>& dirty = dirty_;
    dirty.clear();
    // Still colliders that only turned in place are done at once (nothing in the world moves).
    staticWatch_->takeChanged(movedStill_);
    syncStill_.clear();
    for (const Transform* t : movedStill_)
        for (auto [it, end] = stillByTransform_.equal_range(t); it != end; ++it) {
            Collider* c = it->second;
            const uint64_t stamp = t->stamp();
            if (stamp == c->syncedStamp_) continue;
            if (c->syncedStamp_ != 0 && t->placeStamp() == c->syncedPlaceStamp_ && c->turnsInPlace_ && c->stillLeaf_ &&
                finiteRotation(t->localRotation())) {
                c->syncedStamp_ = stamp;
                c->turnPending_ = true;
                continue;
            }
            syncStill_.push_back(c);
        }
    const std::vector<Collider*>* list = &moving_;
    if (!syncStill_.empty()) {
        auto byOrder = [](const Collider* a, const Collider* b) { return a->order_ < b->order_; };
        if (!std::is_sorted(syncStill_.begin(), syncStill_.end(), byOrder))
            std::sort(syncStill_.begin(), syncStill_.end(), byOrder);
        syncList_.clear();
        std::merge(syncStill_.begin(), syncStill_.end(), moving_.begin(), moving_.end(), std::back_inserter(syncList_),
                   byOrder);
        list = &syncList_;
    }
    // The loop may mark the lists stale but changes neither them nor colliders_.
    for (Collider* c : *list) {
        // Unchanged since the last look: the same placement and the same body (bodies that
        // come or go re-attach their colliders themselves).
        const Transform& t = c->object().transform();
        const uint64_t stamp = t.stamp();
        if (stamp == c->syncedStamp_) continue;
        c->syncedStamp_ = stamp;
        c->syncedPlaceStamp_ = t.placeStamp();
        const bool turnedInPlace = c->turnsInPlace_;
        c->turnsInPlace_ = turnsInPlace(*c, t);
        if (c->stillListed_ && c->turnsInPlace_ != turnedInPlace) watchTurnsOf(c->object().transform());
        RigidBody* owner = bodyOf(c->object());
        if (owner != c->body_) {
            if (c->body_) dirty.push_back(c->body_);
            attach(*c, owner);
            if (owner) dirty.push_back(owner);
            continue;
        }
        const Placement p = placementOf(*c, owner);
        // The object is at the placement below: a turn waiting for it is given now or not needed.
        c->turnPending_ = false;
        if (samePlacement(p, c->placedPosition_, c->placedRotation_, c->placedScale_)) continue;
        if (owner && !c->isTrigger_) {
            dirty.push_back(owner);
        } else if (p.scale != c->placedScale_) {
            buildOwnObject(*c);
        } else {
            c->placedPosition_ = p.position;
            c->placedRotation_ = p.rotation;
            placeOwnObject(*c);
        }
    }
#ifdef WHEELIE_CHECK_CACHES
    checkStillColliders();
#endif
    if (dirty.empty()) return;
    for (RigidBody* b : bodies_)
        if (std::find(dirty.begin(), dirty.end(), b) != dirty.end()) rebuildBody(*b);
}

#ifdef WHEELIE_CHECK_CACHES
// The plain way looks at every collider: none that keeps still may have changed unseen (one
// just given its own object, synced stamp 0, was placed where its Transform is).
void PhysicsWorld::checkStillColliders() const {
    for (const Collider* c : colliders_) {
        if (!c->stillListed_ || c->syncedStamp_ == 0) continue;
        const Transform& t = c->object().transform();
        // One whose own turns are not listed takes them when something comes near.
        const bool unseen = c->turnsUnwatched_ ? t.placeStamp() != c->syncedPlaceStamp_ : t.stamp() != c->syncedStamp_;
        if (unseen) {
            std::fprintf(stderr, "physics: still collider on \"%s\" changed without being looked at\n",
                         c->object().name.c_str());
            std::abort();
        }
    }
}
#endif

// Kinematic bodies take their Transform as this step's target; others were teleported if game
// code moved their Transform since it was last written.
void PhysicsWorld::syncBodies(float dt) {
    for (RigidBody* b : bodies_) {
        btRigidBody& rb = *b->body_;
        const Transform& t = b->transform();
        const Vec3 position = t.position();
        const Quat rotation = t.rotation();
        if (b->isKinematic()) {
            const btTransform target = toBt(position + rotation * b->appliedCenter_, rotation);
            btVector3 linear, angular;
            btTransformUtil::calculateVelocity(rb.getInterpolationWorldTransform(), target, dt, linear, angular);
            rb.setWorldTransform(target);
            rb.setLinearVelocity(linear);
            rb.setAngularVelocity(angular);
            bullet_->world.updateSingleAabb(&rb);
            worldChanged();
        } else if (position != b->written_.position || rotation != b->written_.rotation) {
            teleport(*b, position, rotation);
        }
    }
    placeAttachedTriggers();
}

// ---- [SECTION] Joints -----------------------------------------------------------------------

void PhysicsWorld::addJoint(Joint& j) {
    if (j.world_) return;
    j.world_ = this;
    joints_.push_back(&j);
}

void PhysicsWorld::removeJoint(Joint& j) {
    if (j.world_ != this) return;
    dropConstraint(j);
    std::erase(joints_, &j);
    j.world_ = nullptr;
}

void PhysicsWorld::dropConstraint(Joint& j) {
    if (!j.constraint_) return;
    bullet_->world.removeConstraint(j.constraint_.get());
    j.constraint_.reset();
    j.builtOwn_ = j.builtOther_ = nullptr;
}

// Constraints hold their frames in the bodies' centre-of-mass spaces, so a body rebuilt around
// another centre (or a side that came or went) gets its constraint built again.
void PhysicsWorld::syncJoints(float dt) {
    for (Joint* j : joints_) {
        RigidBody* own = j->ownBody();
        RigidBody* other = j->connectedBody.get();
        const bool ready = own && own->isSimulated() && !own->isKinematic() && (!other || other->isSimulated());
        if (!ready) {
            dropConstraint(*j);
            continue;
        }
        btRigidBody* otherRb = other ? other->body_.get() : &btTypedConstraint::getFixedBody();
        const Vec3 otherCenter = other ? other->appliedCenter_ : Vec3(0);
        if (j->constraint_ && (j->builtOwn_ != own->body_.get() || j->builtOther_ != otherRb ||
                               j->builtOwnCenter_ != own->appliedCenter_ || j->builtOtherCenter_ != otherCenter))
            dropConstraint(*j);
        if (!j->constraint_) {
            JointFrame ownFrame = j->ownFrame();
            ownFrame.position -= own->appliedCenter_;
            JointFrame otherFrame = j->connectedFrame_;
            otherFrame.position -= otherCenter;
            j->constraint_ = j->makeConstraint(*own->body_, *otherRb, ownFrame, otherFrame);
            bullet_->world.addConstraint(j->constraint_.get(), !j->enableCollision);
            if (j->solverIterations > 0) j->constraint_->setOverrideNumSolverIterations(j->solverIterations);
            j->builtOwn_ = own->body_.get();
            j->builtOther_ = otherRb;
            j->builtOwnCenter_ = own->appliedCenter_;
            j->builtOtherCenter_ = otherCenter;
        }
        j->beforeStep(dt);
    }
}

void PhysicsWorld::stepWheels(float dt) {
    if (wheels_.empty()) return;
    for (PhysicsWheel* w : wheels_) w->beginStep(*this, dt);
    solverBodies_.clear();
    for (PhysicsWheel* w : wheels_) {
        if (!w->contact_.active) continue;
        w->contact_.bodyIndex = solverIndex(*w->contact_.body, dt);
        w->contact_.groundIndex = w->contact_.ground ? solverIndex(*w->contact_.ground, dt) : -1;
    }
    // Each pass solves every wheel again against the others' latest impulses (Gauss-Seidel).
    constexpr int kPasses = 3;
    for (int pass = 0; pass < kPasses; ++pass)
        for (PhysicsWheel* w : wheels_) w->solveFriction(solverBodies_, dt);
    for (PhysicsWheel* w : wheels_) w->endStep(solverBodies_, dt);
    for (RigidBody* b : bodies_) b->solverIndex_ = -1;
}

// The body's velocity at the end of the step without tyres: gravity and the forces applied so far
// (suspension included), then drag as applyDrag() will do it.
int PhysicsWorld::solverIndex(RigidBody& b, float dt) {
    if (b.solverIndex_ >= 0) return b.solverIndex_;
    const btRigidBody& rb = *b.body_;
    SolverBody s;
    s.centerOfMass = toVec3(rb.getCenterOfMassPosition());
    const Vec3 v = toVec3(rb.getLinearVelocity());
    const Vec3 w = toVec3(rb.getAngularVelocity());
    if (b.isKinematic()) {
        s.freeVelocity = v;
        s.freeAngular = w;
    } else {
        const float invMass = rb.getInvMass();
        const glm::mat3 invInertia = b.freezeRotation() ? glm::mat3(0.0f) : toMat3(rb.getInvInertiaTensorWorld());
        const float keep = 1 / (1 + dt * std::max(b.drag(), 0.0f));
        const float keepAngular = 1 / (1 + dt * std::max(b.angularDrag(), 0.0f));
        const Vec3 a = toVec3(rb.getTotalForce()) * invMass + toVec3(rb.getGravity());
        const Vec3 alpha = invInertia * toVec3(rb.getTotalTorque());
        s.freeVelocity = keep * (v + dt * a);
        s.freeAngular = keepAngular * (w + dt * alpha);
        s.invMass = keep * invMass;
        s.invInertia = keepAngular * invInertia;
    }
    b.solverIndex_ = static_cast<int>(solverBodies_.size());
    solverBodies_.push_back(s);
    return b.solverIndex_;
}

// Drag v ← v / (1 + dt·drag) taken implicitly with this step's forces: Bullet will add a·dt to
// the velocity, so it starts from v' with v' + a·dt = (v + a·dt) / (1 + dt·drag).
void PhysicsWorld::applyDrag(float dt) {
    for (RigidBody* b : bodies_) {
        btRigidBody& rb = *b->body_;
        if (b->isKinematic() || rb.getInvMass() == 0) continue;
        const float drag = std::max(b->drag(), 0.0f);
        if (drag > 0) {
            const btVector3 a = rb.getTotalForce() * rb.getInvMass() + rb.getGravity();
            rb.setLinearVelocity((rb.getLinearVelocity() + a * dt) / (1 + dt * drag) - a * dt);
        }
        const float angularDrag = std::max(b->angularDrag(), 0.0f);
        if (angularDrag > 0 && !b->freezeRotation()) {
            const btVector3 alpha = rb.getInvInertiaTensorWorld() * rb.getTotalTorque();
            rb.setAngularVelocity((rb.getAngularVelocity() + alpha * dt) / (1 + dt * angularDrag) - alpha * dt);
        }
    }
}

// A body that went NaN or infinite (bad forces from game code, a degenerate contact) would stay
// so for the rest of the ride: it goes back to its last good pose, at rest, with one error line.
void PhysicsWorld::recoverBody(RigidBody& b) {
    btRigidBody& rb = *b.body_;
    b.current_ = finitePose(b.previous_) ? b.previous_ : BodyPose{Vec3(0), Quat(1, 0, 0, 0)};
    rb.setCenterOfMassTransform(
        toBt(b.current_.position + b.current_.rotation * b.appliedCenter_, b.current_.rotation));
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    runtime_.log().error("physics: " + b.object().name + " went non-finite; put back at its last good pose, at rest");
    if (rb.getBroadphaseHandle()) bullet_->world.updateSingleAabb(&rb);
    worldChanged();
}

void PhysicsWorld::writeBack() {
    for (RigidBody* b : bodies_) {
        Transform& t = b->transform();
        b->previous_ = b->current_;
        if (b->isKinematic()) {
            b->current_ = {t.position(), t.rotation()};
            b->written_ = b->current_;
            continue;
        }
        b->current_ = simulatedPose(*b->body_, b->appliedCenter_);
        if (!finitePose(b->current_) || !finiteMotion(*b->body_)) recoverBody(*b);
        t.setPose(b->current_.position, b->current_.rotation);
        // What the Transform holds after its own arithmetic: the next teleport test compares with this.
        b->written_ = {t.position(), t.rotation()};
    }
    placeAttachedTriggers();
}

// ---- [SECTION] Triggers --------------------------------------------------------------------

namespace {

struct AabbCollector : btBroadphaseAabbCallback {
    explicit AabbCollector(std::vector<btCollisionObject*>& out) : found(out) { found.clear(); }
    std::vector<btCollisionObject*>& found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Touching points between a trigger's object and another object; `body` set: the compound
// children touched are listed by index.
struct TouchCollector : btCollisionWorld::ContactResultCallback {
    explicit TouchCollector(std::vector<int>& out) : children(out) { children.clear(); }
    const btCollisionObject* compoundOwner = nullptr;
    std::vector<int>& children;
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        touching = true;
        if (compoundOwner) {
            const bool first = w0->getCollisionObject() == compoundOwner;
            const btCollisionObjectWrapper* w = first ? w0 : w1;
            int index = w->m_index >= 0 ? w->m_index : (first ? index0 : index1);
            children.push_back(index);
        }
        return 0;
    }
};

// Whether two convex shapes overlap. GJK alone answers that: the contact points and depths a
// full contact test works out (EPA, the costly part when a body sits deep in a trigger) are not
// needed. GJK measures the shapes without their margins, which wrap them. Empty: GJK failed.
std::optional<bool> convexOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                                  const btTransform& tb) {
    btGjkEpaSolver2::sResults r;
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (guess.length2() < 1e-12f) guess = btVector3(1, 0, 0);
    if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, r)) return r.distance <= a.getMargin() + b.getMargin();
    if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    return std::nullopt;
}

// Lists in `touching` the compound children of `body` that overlap a convex trigger; false when
// not all of them are convex (or GJK failed), and the full contact test must answer.
bool convexChildrenTouching(const btConvexShape& trigger, const btTransform& tx, const btVector3& lo,
                            const btVector3& hi, const btCollisionObject& body, std::vector<int>& touching) {
    touching.clear();
    const auto* compound = dynamic_cast<const btCompoundShape*>(body.getCollisionShape());
    if (!compound) return false;
    const bool alignedBox =
        trigger.getShapeType() == BOX_SHAPE_PROXYTYPE && tx.getBasis() == btMatrix3x3::getIdentity();
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        if (!child->isConvex()) return false;
        const btTransform cx = body.getWorldTransform() * compound->getChildTransform(i);
        btVector3 clo, chi;
        child->getAabb(cx, clo, chi);
        if (!TestAabbAgainstAabb2(lo, hi, clo, chi)) continue;
        if (alignedBox && lo.x() <= clo.x() && lo.y() <= clo.y() && lo.z() <= clo.z() && chi.x() <= hi.x() &&
            chi.y() <= hi.y() && chi.z() <= hi.z()) {
            touching.push_back(i);  // inside an unrotated box: its bounds are the box
            continue;
        }
        const std::optional<bool> overlap = convexOverlap(trigger, tx, *static_cast<const btConvexShape*>(child), cx);
        if (!overlap) return false;
        if (*overlap) touching.push_back(i);
    }
    return true;
}

// The objects of the still-trigger leaves a volume touches.
struct StillTriggerCollector : btDbvt::ICollide {
    explicit StillTriggerCollector(std::vector<btCollisionObject*>& out) : found(out) { found.clear(); }
    std::vector<btCollisionObject*>& found;
    void Process(const btDbvtNode* leaf) override { found.push_back(static_cast<btCollisionObject*>(leaf->data)); }
};

// The bounds of a collision object's shape where it stands, without the broadphase's margin.
void shapeBounds(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
}

}  // namespace

void PhysicsWorld::updateTriggers() {
    refreshLists();
    if (triggerList_.empty() && triggers_.pairs().empty()) return;

    btBroadphaseInterface& broadphase = *bullet_->world.getBroadphase();
    current_.clear();
    // A trigger carried by a body can meet anything in the world.
    for (Collider* t : carried_) {
        if (!t->isTrigger_ || !t->object_) continue;
        btVector3 lo, hi;
        shapeBounds(*t->object_, lo, hi);
        AabbCollector candidates(found_);
        broadphase.aabbTest(lo, hi, candidates);
        for (btCollisionObject* o : found_) testTrigger(*t, lo, hi, o);
    }
    // A still trigger can only meet what moves: bodies, and triggers carried by bodies. Each of
    // those asks the still triggers' tree which of them its bounds touch.
    stillHits_.clear();
    auto lookUp = [&](btCollisionObject* mover) {
        const btBroadphaseProxy* proxy = mover->getBroadphaseHandle();
        if (!proxy) return;
        StillTriggerCollector near(found_);
        btDbvt& tree = bullet_->stillTriggers;
        tree.collideTV(tree.m_root, btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), near);
        for (btCollisionObject* o : found_) {
            Collider* t = static_cast<Collider*>(o->getUserPointer());
            applyTurn(*t);
            // The tree holds the shape's own bounds; the mover's carry the broadphase's margin.
            btVector3 lo, hi;
            shapeBounds(*o, lo, hi);
            if (TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) stillHits_.emplace_back(t, mover);
        }
    };
    for (RigidBody* b : bodies_)
        if (b->body_ && b->body_->isInWorld()) lookUp(b->body_.get());
    for (Collider* c : carried_)
        if (c->isTrigger_ && c->object_) lookUp(c->object_.get());
    for (const auto& [t, mover] : stillHits_) {
        // Two triggers make one pair with the earlier registered one as the trigger.
        Collider* other =
            mover->getUserIndex() == kColliderObject ? static_cast<Collider*>(mover->getUserPointer()) : nullptr;
        if (other && other->isTrigger_ && other->id_ < t->id_) {
            btVector3 lo, hi;
            shapeBounds(*mover, lo, hi);
            testTrigger(*other, lo, hi, t->object_.get());
            continue;
        }
        btVector3 lo, hi;
        shapeBounds(*t->object_, lo, hi);
        testTrigger(*t, lo, hi, mover);
    }
    triggers_.update(current_);
}

void PhysicsWorld::testTrigger(Collider& trigger, const btVector3& lo, const btVector3& hi, btCollisionObject* o) {
    Collider* t = &trigger;
    btCollisionObject* self = t->object_.get();
    if (o == self) return;
    btDiscreteDynamicsWorld& w = bullet_->world;
    auto add = [this](Collider& trig, Collider& other) {
        TriggerTracker::Pair p;
        p.triggerId = trig.id_;
        p.otherId = other.id_;
        p.trigger = &trig;
        p.other = &other;
        current_.push_back(p);
    };
    if (o->getUserIndex() == kColliderObject) {
        Collider* other = static_cast<Collider*>(o->getUserPointer());
        if (!other->world_) return;
        if (other->isTrigger_ && other->id_ < t->id_) return;  // found from the other trigger
        if (!t->body_ && !other->body_) return;                // static against static
        if (t->body_ && t->body_ == other->body_) return;      // parts of one body
        TouchCollector touch(touched_);
        w.contactPairTest(self, o, touch);
        if (touch.touching) add(*t, *other);
    } else if (o->getUserIndex() == kBodyObject) {
        RigidBody* body = static_cast<RigidBody*>(o->getUserPointer());
        if (body == t->body_ || body->children_.empty()) return;
        if (self->getCollisionShape()->isConvex() &&
            convexChildrenTouching(*static_cast<const btConvexShape*>(self->getCollisionShape()),
                                   self->getWorldTransform(), lo, hi, *o, touched_)) {
            for (int i : touched_)
                if (i < static_cast<int>(body->children_.size())) add(*t, *body->children_[static_cast<size_t>(i)]);
            return;
        }
        TouchCollector touch(touched_);
        touch.compoundOwner = o;
        w.contactPairTest(self, o, touch);
        std::sort(touch.children.begin(), touch.children.end());
        touch.children.erase(std::unique(touch.children.begin(), touch.children.end()), touch.children.end());
        for (int i : touch.children) {
            const int index = i >= 0 ? i : (body->children_.size() == 1 ? 0 : -1);
            if (index >= 0 && index < static_cast<int>(body->children_.size()))
                add(*t, *body->children_[static_cast<size_t>(index)]);
        }
    }
}

// ---- [SECTION] Ray casts -------------------------------------------------------------------

namespace {

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const btVector3& from, const btVector3& to, const btCollisionObject* skip)
        : ClosestRayResultCallback(from, to), ignore(skip) {}
    const btCollisionObject* ignore;
    int ignoreGroup = 0, ignoreMask = 0;  // the ignored body's filter, when it has a layer's own
    int childIndex = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == ignore) return false;
        // Bodies of layers that the ignored body's layer ignores are passed through too (a
        // wheel's ray and a rider thrown off that bike).
        if (ignoreGroup != 0 &&
            (!(proxy->m_collisionFilterGroup & ignoreMask) || !(ignoreGroup & proxy->m_collisionFilterMask)))
            return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound the hit child's index comes as the "triangle" index.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

// What the world's own ray test does, with the broadphase's trees walked by the segment's
// bounds (widened by more than the slab test's rounding): a box test per node is cheaper than
// the ray's slab test. A leaf is then taken when the slab test, as the world's ray test does it,
// passes for it; that also passes for every node above it, which hold its bounds, so the leaves
// taken and their order are the world's own.
void rayTest(const btDbvtBroadphase& broadphase, std::vector<const btDbvtNode*>& stack, const btVector3& from,
             const btVector3& to, btCollisionWorld::RayResultCallback& result) {
    btTransform fromX, toX;
    fromX.setIdentity();
    fromX.setOrigin(from);
    toX.setIdentity();
    toX.setOrigin(to);
    btVector3 dir = to - from;
    dir.normalize();
    btVector3 inverse;
    unsigned signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        signs[i] = inverse[i] < btScalar(0);
    }
    const btScalar lambdaMax = dir.dot(to - from);
    const btVector3 a = from.absolute(), b = to.absolute();
    const btScalar margin = 0.01f + 1e-5f * std::max({a.x(), a.y(), a.z(), b.x(), b.y(), b.z()});
    const btVector3 widen(margin, margin, margin);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btDbvtVolume segment = btDbvtVolume::FromMM(lo - widen, hi + widen);
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root) continue;
        stack.clear();
        stack.push_back(tree.m_root);
        while (!stack.empty()) {
            const btDbvtNode* n = stack.back();
            stack.pop_back();
            if (!Intersect(n->volume, segment)) continue;
            if (n->isinternal()) {
                stack.push_back(n->childs[0]);
                stack.push_back(n->childs[1]);
                continue;
            }
            const btVector3 bounds[2] = {n->volume.Mins(), n->volume.Maxs()};
            btScalar tmin = 1;
            if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax)) continue;
            if (result.m_closestHitFraction == 0) return;
            auto* o = static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(n->data)->m_clientObject);
            if (result.needsCollision(o->getBroadphaseHandle()))
                btCollisionWorld::rayTestSingle(fromX, toX, o, o->getCollisionShape(), o->getWorldTransform(), result);
        }
    }
}

#ifdef WHEELIE_CHECK_CACHES
// The check build asks the world's own ray test too and stops where the answers differ.
void checkRayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to, const ClosestRay& walked) {
    ClosestRay plain(from, to, walked.ignore);
    plain.ignoreGroup = walked.ignoreGroup;
    plain.ignoreMask = walked.ignoreMask;
    plain.m_flags = walked.m_flags;
    world.rayTest(from, to, plain);
    // x, y and z only (a vector's fourth lane is not part of the answer), and only of a hit.
    auto same3 = [](const btVector3& u, const btVector3& v) {
        return u.x() == v.x() && u.y() == v.y() && u.z() == v.z();
    };
    const bool same = plain.m_collisionObject == walked.m_collisionObject &&
                      (!plain.hasHit() ||
                       (plain.m_closestHitFraction == walked.m_closestHitFraction &&
                        plain.childIndex == walked.childIndex && same3(plain.m_hitPointWorld, walked.m_hitPointWorld) &&
                        same3(plain.m_hitNormalWorld, walked.m_hitNormalWorld)));
    if (same) return;
    std::fprintf(stderr, "physics: a ray walked through the trees differs from the world's ray test\n");
    std::abort();
}
#endif

}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           const RigidBody* ignore) const {
    // Rays must see colliders added since the last step; settling changes no observable state.
    const_cast<PhysicsWorld*>(this)->settle();
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !(maxDistance > 0)) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    // The same ray in the same world gives the same answer.
    const int ignoreLayer = ignore ? ignore->object().layer : 0;
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const KeptRay& k : keptRays_)
        if (k.version == worldVersion_ && k.ignore == ignore && k.ignoreLayer == ignoreLayer &&
            same(k.origin, origin) && same(k.direction, direction) && same(k.maxDistance, maxDistance)) {
            if (k.found) hit = k.hit;
#ifdef WHEELIE_CHECK_CACHES
            checkKeptRay(k, origin, direction, maxDistance, ignore);
#endif
            return k.found;
        }
    KeptRay& kept = keptRays_[nextKeptRay_];
    nextKeptRay_ = (nextKeptRay_ + 1) % kKeptRays;
    kept = KeptRay{origin, direction, maxDistance, ignore, ignoreLayer, worldVersion_, false, {}};
    kept.found = castRay(origin, direction / length, maxDistance, ignore, kept.hit);
    if (kept.found) hit = kept.hit;
    return kept.found;
}

bool PhysicsWorld::castRay(const Vec3& origin, const Vec3& d, float maxDistance, const RigidBody* ignore,
                           RaycastHit& hit) const {
    const float reach = std::min(maxDistance, 1e5f);
    const btVector3 from = toBt(origin), to = toBt(origin + d * reach);
    ClosestRay ray(from, to, ignore && ignore->body_ ? ignore->body_.get() : nullptr);
    if (ray.ignore && ray.ignore->getBroadphaseHandle() && ignore->object().layer > 0) {
        ray.ignoreGroup = ray.ignore->getBroadphaseHandle()->m_collisionFilterGroup;
        ray.ignoreMask = ray.ignore->getBroadphaseHandle()->m_collisionFilterMask;
    }
    // GJK lands on the surface; the default sub-simplex cast can stop a few millimetres short,
    // which a wheel would read as compression.
    ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    rayTest(bullet_->broadphase, rayStack_, from, to, ray);
#ifdef WHEELIE_CHECK_CACHES
    checkRayTest(bullet_->world, from, to, ray);
#endif
    if (!ray.hasHit() || !ray.m_collisionObject) return false;

    Collider* collider = nullptr;
    RigidBody* body = nullptr;
    const btCollisionObject* o = ray.m_collisionObject;
    if (o->getUserIndex() == kBodyObject) {
        body = static_cast<RigidBody*>(o->getUserPointer());
        const auto& children = body->children_;
        if (ray.childIndex >= 0 && ray.childIndex < static_cast<int>(children.size()))
            collider = children[static_cast<size_t>(ray.childIndex)];
        else if (!children.empty())
            collider = children.front();
    } else if (o->getUserIndex() == kColliderObject) {
        collider = static_cast<Collider*>(o->getUserPointer());
        body = collider->body_;
    }
    hit.point = toVec3(ray.m_hitPointWorld);
    const Vec3 n = toVec3(ray.m_hitNormalWorld);
    const float nl = glm::length(n);
    hit.normal = nl > 0 ? n / nl : -d;
    hit.distance = ray.m_closestHitFraction * reach;
    hit.collider = collider;
    hit.rigidBody = body;
    return true;
}

#ifdef WHEELIE_CHECK_CACHES
// The check build casts a kept ray again and stops at once where the kept answer differs.
void PhysicsWorld::checkKeptRay(const KeptRay& k, const Vec3& origin, const Vec3& direction, float maxDistance,
                                const RigidBody* ignore) const {
    RaycastHit plain;
    const bool found = castRay(origin, direction / glm::length(direction), maxDistance, ignore, plain);
    const bool same =
        found == k.found && (!found || (std::memcmp(&plain.point, &k.hit.point, sizeof plain.point) == 0 &&
                                        std::memcmp(&plain.normal, &k.hit.normal, sizeof plain.normal) == 0 &&
                                        plain.distance == k.hit.distance && plain.collider == k.hit.collider &&
                                        plain.rigidBody == k.hit.rigidBody));
    if (same) return;
    std::fprintf(stderr, "physics: a kept ray answer differs from the ray cast again\n");
    std::abort();
}
#endif

void PhysicsWorld::fixedStep(Runtime&, float dt) { step(dt); }

}  // namespace engine
