#pragma once
// A simulated body. It is created when the component is enabled, from the colliders on its object
// and its children (a compound shape around the centre of mass), and removed when disabled.
//
// The Transform holds the simulated pose after every step, so game code reads transforms. Moving
// the Transform (or a parent's) between steps teleports the body there, keeping its velocity.
// A kinematic body is not simulated: it follows its Transform and pushes dynamic bodies.
//
// The centre of mass and the inertia tensor are worked out from the colliders (volume-weighted,
// diagonal in the body's axes) until they are set. Moving the centre of mass shifts the shapes
// around it and leaves the inertia tensor as it is.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class btCompoundShape;
class btRigidBody;

namespace engine {

class Collider;
class PhysicsWorld;

struct RigidBodySettings {
    float mass = 1.0f;          // kg, > 0
    float drag = 0.0f;          // 1/s: every step v ← v / (1 + dt·drag)
    float angularDrag = 0.05f;  // 1/s: the same law on the angular velocity
    bool useGravity = true;
    bool isKinematic = false;
    bool interpolate = false;            // displayPose() blends the last two steps
    bool freezeRotation = false;         // forces and contacts do not turn the body
    bool canSleep = false;               // at rest for 2 s (under the sleep speeds below) it stops until touched
    float sleepVelocity = 0.15f;         // m/s: slower than this (and sleepAngularVelocity) counts as at rest
    float sleepAngularVelocity = 0.25f;  // rad/s
    // > 0: contacts give like a spring of this stiffness (N/m) and damping (N·s/m) instead of
    // being rigid, so a resting body sits a hair into the ground rather than chattering on it.
    float contactStiffness = 0;
    float contactDamping = 0;
    float continuousRadius = 0;         // m; > 0: swept as a ball this size each step so it cannot tunnel
    bool detectCollisions = true;       // false: touches nothing and ray casts pass (joints still hold)
    std::optional<Vec3> centerOfMass;   // m, body axes, from the object's origin; empty: from the colliders
    std::optional<Vec3> inertiaTensor;  // kg·m², diagonal in body axes; empty: from the colliders
};

struct BodyPose {
    Vec3 position{0};  // m, the object's origin, world
    Quat rotation{1, 0, 0, 0};
};

// What restoreState() needs to put a body back where it was.
struct RigidBodyState {
    BodyPose pose;
    Vec3 velocity{0};         // m/s, of the centre of mass
    Vec3 angularVelocity{0};  // rad/s, world
};

class RigidBody : public Component {
    WHEELIE_COMPONENT(RigidBody)
public:
    RigidBody();
    explicit RigidBody(const RigidBodySettings& settings);
    ~RigidBody() override;

    const RigidBodySettings& settings() const { return settings_; }
    float mass() const { return settings_.mass; }
    void setMass(float kg);
    float drag() const { return settings_.drag; }
    void setDrag(float perSecond);
    float angularDrag() const { return settings_.angularDrag; }
    void setAngularDrag(float perSecond);
    bool useGravity() const { return settings_.useGravity; }
    void setUseGravity(bool use);
    bool isKinematic() const { return settings_.isKinematic; }
    // Becoming kinematic stops the body; from then on it follows its Transform.
    void setKinematic(bool kinematic);
    bool interpolate() const { return settings_.interpolate; }
    void setInterpolate(bool interpolate) { settings_.interpolate = interpolate; }
    bool freezeRotation() const { return settings_.freezeRotation; }
    void setFreezeRotation(bool freeze);
    bool canSleep() const { return settings_.canSleep; }
    void setCanSleep(bool canSleep);
    void setSleepVelocities(float linear, float angular);
    void setContactSpring(float stiffness, float damping);
    // Asleep: stopped by the world until something touches or moves it.
    bool isSleeping() const;
    float continuousRadius() const { return settings_.continuousRadius; }
    void setContinuousRadius(float metres);
    bool detectCollisions() const { return settings_.detectCollisions; }
    void setDetectCollisions(bool detect);
    // The centre of mass in use (m, body axes from the object's origin).
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();  // back to the colliders' centre
    // The inertia tensor in use (kg·m², diagonal in body axes).
    Vec3 inertiaTensor() const;
    void setInertiaTensor(const Vec3& diagonal);
    void resetInertiaTensor();

    Vec3 velocity() const;  // m/s, of the centre of mass
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // rad/s, world
    void setAngularVelocity(const Vec3& w);
    Vec3 worldCenterOfMass() const;
    Vec3 pointVelocity(const Vec3& worldPoint) const;  // m/s of the body's point there

    // Forces act in the next step only. N; N·m; world axes.
    void addForce(const Vec3& force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint);
    void addTorque(const Vec3& torque);

    // Pose for drawing: between the last two steps, `alpha` 0..1 from the older to the newer,
    // when interpolate is on; the Transform's pose otherwise.
    BodyPose displayPose(float alpha) const;

    RigidBodyState saveState() const;
    void restoreState(const RigidBodyState& state);

    // Simulated by the world now (enabled and active).
    bool isSimulated() const { return body_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    std::string validate() const override;
    static void reflect(TypeBuilder<RigidBody>& t);

private:
    friend class PhysicsWorld;
    friend class PhysicsWheel;

    RigidBodySettings settings_;
    Vec3 pendingVelocity_{0};  // kept while not simulated
    Vec3 pendingAngular_{0};

    // Kept by the world while the body is enabled.
    PhysicsWorld* world_ = nullptr;
    uint64_t id_ = 0;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> children_;  // compound children, by child index
    bool rebuildPending_ = false;      // gained colliders; rebuilt by PhysicsWorld::settle()
    Vec3 autoCenter_{0};               // m, the colliders' centre of mass
    Vec3 autoUnitInertia_{0.1f};       // kg·m² per kg, the colliders' inertia about autoCenter_
    Vec3 appliedCenter_{0};            // the centre the body is built around
    BodyPose written_;                 // pose last written to (and read back from) the Transform
    BodyPose previous_, current_;      // poses of the last two steps
    int solverIndex_ = -1;             // scratch during a step's wheel solve
};

}  // namespace engine
