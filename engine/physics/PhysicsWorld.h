#pragma once
// The physics of the loaded scenes: one Bullet world per Runtime, gravity (0, −9.81, 0) by default.
// The frame loop calls step() once per fixed step of 0.02 s, right after every component's
// onPhysicsStep. A step:
//   1. follows the scene: colliders that moved, changed or changed body; bodies whose Transform
//      was moved (teleport) and kinematic bodies (their new targets). Still colliders are looked
//      at only when their Transform changed (a watch lists those), so a world full of still props
//      costs nothing per step; a still trigger that only turns about its centre (a spinning coin)
//      takes the turn only when something comes near it;
//   1b. joints: constraints built (or rebuilt) for bodies now simulated, spring torques;
//   2. wheels: ray casts, suspension, tyre solve, forces (PhysicsWheel.h);
//   3. drag, then one Bullet step of dt (one substep, no interpolation inside Bullet). Still
//      colliders are in Bullet's broadphase but not in its list of objects, whose passes each
//      step (bounds, islands) would only pass them by; the bodies keep the order that list would
//      give them with the still colliders in it;
//   4. writes the bodies' poses to their Transforms;
//   5. trigger overlaps and their events (TriggerTracker.h): a trigger carried by a body asks
//      the broadphase what it touches. Still triggers are kept out of the Bullet world (they
//      touch nothing and rays skip them) in a bounds tree of their own, which each moving body
//      and carried trigger asks, so their number does not weigh on the step.
// Iteration follows registration order throughout and Bullet runs with deterministic pair order,
// so the same inputs give bit-identical results. A ray cast asked again while nothing it could
// see has changed gets the answer kept from the first time.
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/TriggerTracker.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class btCollisionObject;
struct btDbvtNode;
struct btDbvtAabbMm;
class btDiscreteDynamicsWorld;
class btVector3;

namespace engine {

class Collider;
class Joint;
class PhysicsWheel;
class RigidBody;
class Runtime;
class SceneObject;
struct SolverBody;

struct PhysicsWorldSettings {
    Vec3 gravity{0, -9.81f, 0};  // m/s²
    int solverIterations = 10;   // Bullet's contact solver
};

class PhysicsWorld : public System {
public:
    // Wheels, the world and the trigger events, once per fixed step.
    void fixedStep(Runtime& rt, float dt) override;
    explicit PhysicsWorld(Runtime& runtime, const PhysicsWorldSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Wheel forces, one world step of `dt` seconds, then trigger events.
    void step(float dt);

    // The closest non-trigger collider along the ray, optionally ignoring one body's colliders
    // and the bodies that ignore collisions with it.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 const RigidBody* ignore = nullptr) const;

    // Bodies on objects of layers `a` and `b` (the objects' `layer`, 0 to 20) touch each other
    // or not; ray casts that ignore a body of a layer also pass through the layers it ignores.
    // Every layer collides with every layer until told otherwise.
    void setLayerCollision(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;

    const PhysicsWorldSettings& settings() const { return settings_; }
    int64_t stepCount() const { return steps_; }
    // How far scaled time has run past the last step, 0..1 of a step: the `alpha` of displayPose.
    float interpolationAlpha() const;
    // The nearest enabled body on `object` or an ancestor.
    RigidBody* bodyOf(const SceneObject& object) const;
    const TriggerTracker& triggers() const { return triggers_; }
    btDiscreteDynamicsWorld& dynamicsWorld();

    // Called by the components as they are enabled, disabled or changed.
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);
    void bodyChanged(RigidBody& body);  // mass, inertia, kinematic, gravity or rotation freeze
    void centerChanged(RigidBody& body);
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void colliderChanged(Collider& collider);
    void addWheel(PhysicsWheel& wheel);
    void removeWheel(PhysicsWheel& wheel);
    // Rebuilds the bodies that gained colliders since the last call. Adding a collider only
    // marks its body, so an object with N colliders is built once instead of N times; every
    // entry point that reads or changes bodies settles first.
    void settle();
    // Bodies rebuilt so far: a body given many colliders at once is rebuilt once.
    uint64_t bodyRebuilds() const { return bodyRebuilds_; }
    void addJoint(Joint& joint);
    void removeJoint(Joint& joint);
    void dropConstraint(Joint& joint);  // rebuilt in the next step

private:
    struct Bullet;

    void syncColliders();
    void syncBodies(float dt);
    void syncJoints(float dt);
    void stepWheels(float dt);
    int solverIndex(RigidBody& body, float dt);
    void applyDrag(float dt);
    void writeBack();
    void recoverBody(RigidBody& body);
    void updateTriggers();
    void updateMoverBounds();
    // Adds the pairs of trigger `t` (bounds lo..hi) with the colliders of object `o`, if touching.
    void testTrigger(Collider& t, const btVector3& lo, const btVector3& hi, btCollisionObject* o);
    // The lists below, after colliders were added, removed or moved between bodies.
    void refreshLists();

    void rebuildBody(RigidBody& body);
    void deferRebuild(RigidBody& body);
    void addToWorld(RigidBody& body);
    void placeBody(RigidBody& body, const Vec3& position, const Quat& rotation, const Vec3& oldCenter);
    void applyBodySettings(RigidBody& body);
    void attach(Collider& collider, RigidBody* body);
    void buildOwnObject(Collider& collider);
    void dropOwnObject(Collider& collider);  // out of the world (or the still triggers' tree)
    void placeOwnObject(Collider& collider);
    void placeAttachedTriggers(RigidBody& body);
    // Bullet's list of collision objects as it would be with the still colliders in it: they are
    // kept out of Bullet's own list, which the order of this one is given back to before a step
    // (removals fill the gap with the last object, so they decide the order of the rest).
    void listInWorld(btCollisionObject& object);
    void takeOut(btCollisionObject& object);  // out of the world and of the list
    void restoreWorldOrder();
    // Keeps `collider` in (or out of) stillByTransform_.
    void listStill(Collider& collider, bool still);
    // Whether the still colliders of `transform` need its own turns listed in the watch.
    void watchTurnsOf(Transform& transform);
    // Gives a still sphere trigger's object the turn its Transform took since it was placed.
    void applyTurn(Collider& collider);
    static bool turnsInPlace(const Collider& collider, const Transform& transform);
    btDbvtAabbMm leafBounds(const Collider& collider) const;
    // Anything a ray cast could see changed: the kept ray answers are void.
    void worldChanged() { ++worldVersion_; }
    void placeAttachedTriggers();  // of every body
    void teleport(RigidBody& body, const Vec3& position, const Quat& rotation);

    Runtime& runtime_;
    PhysicsWorldSettings settings_;
    std::unique_ptr<Bullet> bullet_;
    std::vector<RigidBody*> bodies_;  // registration order
    std::vector<Collider*> colliders_;
    std::vector<RigidBody*> pendingRebuilds_;  // see settle()
    uint64_t bodyRebuilds_ = 0;
    // Colliders whose body left the world, given a body or an object of their own on settle():
    // when the body's object is being destroyed with its colliders they never need one.
    std::unordered_set<Collider*> pendingAttach_;
    std::vector<PhysicsWheel*> wheels_;
    std::vector<Joint*> joints_;      // registration order
    uint32_t layerIgnores_[21] = {};  // per layer: bit m set when it ignores layer m
    std::unordered_map<const SceneObject*, RigidBody*> bodyByObject_;
    std::vector<SolverBody> solverBodies_;  // scratch of the wheel solve
    TriggerTracker triggers_;
    // Views of colliders_ in its order, rebuilt when `listsStale_`.
    bool listsStale_ = true;
    std::vector<Collider*> moving_;   // with a body
    std::vector<Collider*> carried_;  // with a body and an object of their own (triggers)
    std::vector<Collider*> triggerList_;
    // Lists the Transforms of still colliders that changed, so a step looks at only those.
    std::shared_ptr<TransformWatch> staticWatch_ = std::make_shared<TransformWatch>();
    std::unordered_multimap<const Transform*, Collider*> stillByTransform_;
    uint64_t nextOrder_ = 1;
    // The last ray casts and their answers, good while worldVersion_ stays: a wheel's ray and the
    // same ray cast by the code that draws the wheel cost one cast.
    struct KeptRay {
        Vec3 origin{0}, direction{0};
        float maxDistance = 0;
        const RigidBody* ignore = nullptr;
        int ignoreLayer = 0;
        uint64_t version = 0;
        bool found = false;
        RaycastHit hit;
    };
    // The ray cast itself; `d` of unit length.
    bool castRay(const Vec3& origin, const Vec3& d, float maxDistance, const RigidBody* ignore, RaycastHit& hit) const;
#ifdef WHEELIE_CHECK_CACHES
    void checkKeptRay(const KeptRay& k, const Vec3& origin, const Vec3& direction, float maxDistance,
                      const RigidBody* ignore) const;
    void checkStillColliders() const;
#endif
    mutable std::vector<const btDbvtNode*> rayStack_;  // scratch of a ray's walk through the trees
    int fixedLeaves_ = 0;                              // leaves of the broadphase's fixed tree when it was last rebuilt
    static constexpr int kKeptRays = 4;
    mutable KeptRay keptRays_[kKeptRays];
    mutable int nextKeptRay_ = 0;
    uint64_t worldVersion_ = 1;
    // Scratch of the step, kept so a step allocates nothing.
    std::vector<btCollisionObject*> worldOrder_;  // each object's place in it is its user index 3
    bool worldOrderStale_ = false;
    std::vector<RigidBody*> dirty_;
    std::vector<Transform*> movedStill_;
    std::vector<Collider*> syncStill_, syncList_;
    std::vector<TriggerTracker::Pair> current_;
    std::vector<btCollisionObject*> found_;
    std::vector<int> touched_;
    std::vector<btCollisionObject*> movers_;
    std::vector<std::pair<Collider*, btCollisionObject*>> stillHits_;
    uint64_t nextId_ = 1;
    int64_t steps_ = 0;
};

}  // namespace engine
