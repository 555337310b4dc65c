#pragma once
// The runtime's ray-cast wheel, on a child object of a body (or on the body's object). The wheel
// object's up is the suspension axis, its forward the rolling direction before steering.
//
// Model (all per physics step, before the world step):
//  * Contact: a ray from the wheel centre at full compression (`center`, the wheel object's local
//    space) along the object's down, suspensionDistance + radius long, ignoring triggers and the
//    wheel's own body. compression x = suspensionDistance + radius − hit distance.
//  * Suspension: F = spring·(x − targetPosition·suspensionDistance) + damper·ẋ, pushing only, along
//    the contact normal at the force point (the contact, raised forceAppPointDistance along the
//    suspension axis). ẋ comes from the velocity of the body against the ground. The damper is
//    limited to what stops the compression speed within the step. F is the tyre's normal force N.
//  * Slips, with v the velocity of the contact against the ground, split along the steered
//    forward direction (v_long) and sideways (v_lat, positive to the right), ω the spin (rad/s,
//    positive rolling forward), r the radius:
//      forward slip  κ = (ω·r − v_long) / max(|v_long|, 0.1 m/s)   (positive: driving)
//      sideways slip α = atan(v_lat / max(|v_long|, 0.1 m/s))       (radians)
//  * Tyre force per direction = N × friction curve (times its stiffness) at the slip the wheel has
//    at the end of the step (an implicit solve, TyreSolver.h), so it never overshoots: a wheel at
//    rest holds still instead of creeping or shaking. Below 0.3 m/s a contact whose slip the peak
//    grip can stop sticks outright (static friction). The two directions together stay inside the
//    friction ellipse of the curves' peaks × N.
//  * Spin: motor torque changes ω by T·dt/I with I = ½·m·r²; the tyre's reaction (−F_long·r)
//    feeds back into ω within the same implicit solve. The brake torque (>= 0) opposes the spin;
//    a brake that would reverse the spin, or can hold the wheel against the tyre, locks it (ω = 0).
//  * Forces act at the force point on the body and, reversed, on a dynamic body under the wheel.
//    No engine reaction torque goes to the body: the pitch comes from the tyre force's lever arm.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/math/Types.h"
#include "engine/physics/SuspensionSpring.h"
#include "engine/physics/WheelFrictionCurve.h"

#include <vector>

namespace engine {

class Collider;
class PhysicsWorld;
class RigidBody;
struct SolverBody;

struct PhysicsWheelSettings {
    float mass = 15.0f;                  // kg, of the wheel (its spin inertia, not the body's mass)
    float radius = 0.33f;                // m
    Vec3 center{0};                      // m, wheel centre at full compression, wheel object's local space
    float suspensionDistance = 0.2f;     // m of travel below `center`
    float forceAppPointDistance = 0.0f;  // m above the contact, along the suspension axis
    SuspensionSpring suspensionSpring;
    WheelFrictionCurve forwardFriction;   // over the slip ratio
    WheelFrictionCurve sidewaysFriction;  // over the slip angle in radians (the peak near 7°)
};

// The wheel's contact in the last step.
struct WheelHit {
    Vec3 point{0};  // m, world
    Vec3 normal{0, 1, 0};
    Vec3 forwardDir{0, 0, 1};   // steered rolling direction in the ground plane
    Vec3 sidewaysDir{1, 0, 0};  // to the right, in the ground plane
    float force = 0;            // N, the suspension's push (the tyre's normal force)
    float forwardSlip = 0;      // slip ratio κ
    float sidewaysSlip = 0;     // slip angle α, radians
    Collider* collider = nullptr;
};

struct PhysicsWheelState {
    float spin = 0;       // rad/s
    float spinAngle = 0;  // degrees, for the drawn wheel
};

class PhysicsWheel : public Component {
    WHEELIE_COMPONENT(PhysicsWheel)
public:
    PhysicsWheel();
    explicit PhysicsWheel(const PhysicsWheelSettings& settings);
    ~PhysicsWheel() override;

    // Inputs, read every step.
    float motorTorque = 0;  // N·m, positive drives forward
    float brakeTorque = 0;  // N·m, >= 0 (negative values brake nothing)
    float steerAngle = 0;   // degrees, positive turns right about the wheel object's up

    const PhysicsWheelSettings& settings() const { return settings_; }
    float mass() const { return settings_.mass; }
    void setMass(float kg);
    float radius() const { return settings_.radius; }
    void setRadius(float m);
    const Vec3& center() const { return settings_.center; }
    void setCenter(const Vec3& local) { settings_.center = local; }
    float suspensionDistance() const { return settings_.suspensionDistance; }
    void setSuspensionDistance(float m);
    float forceAppPointDistance() const { return settings_.forceAppPointDistance; }
    void setForceAppPointDistance(float m) { settings_.forceAppPointDistance = m; }
    SuspensionSpring suspensionSpring() const { return settings_.suspensionSpring; }
    void setSuspensionSpring(const SuspensionSpring& spring);
    WheelFrictionCurve forwardFriction() const { return settings_.forwardFriction; }
    void setForwardFriction(const WheelFrictionCurve& curve);
    WheelFrictionCurve sidewaysFriction() const { return settings_.sidewaysFriction; }
    void setSidewaysFriction(const WheelFrictionCurve& curve);

    float rpm() const;                    // revolutions per minute, positive rolling forward
    float spin() const { return spin_; }  // rad/s
    bool isGrounded() const { return grounded_; }
    bool getGroundHit(WheelHit& hit) const;
    // Where the drawn wheel goes: the centre at the current compression, steered and spun.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    RigidBody* attachedRigidBody() const;

    PhysicsWheelState saveState() const { return {spin_, spinAngle_}; }
    void restoreState(const PhysicsWheelState& state);

    void onEnable() override;
    void onDisable() override;
    std::string validate() const override;
    static void reflect(TypeBuilder<PhysicsWheel>& t);

private:
    friend class PhysicsWorld;

    // The step, driven by the world: contact and suspension; friction passes; forces and spin.
    void beginStep(PhysicsWorld& world, float dt);
    void solveFriction(std::vector<SolverBody>& bodies, float dt);
    void endStep(std::vector<SolverBody>& bodies, float dt);
    float inertia() const;

    PhysicsWheelSettings settings_;
    PhysicsWorld* world_ = nullptr;

    float spin_ = 0;       // rad/s
    float spinAngle_ = 0;  // degrees
    float travel_ = 0;     // m the wheel hangs below `center` (suspensionDistance when airborne)
    bool grounded_ = false;
    WheelHit hit_;
    Ref<Collider> hitCollider_;

    // Scratch of the current step.
    struct Contact {
        bool active = false;  // grounded on a dynamic body: tyre forces are solved
        RigidBody* body = nullptr;
        RigidBody* ground = nullptr;  // simulated body under the wheel, if any
        int bodyIndex = -1, groundIndex = -1;
        Vec3 point{0}, forcePoint{0}, normal{0, 1, 0}, forward{0, 0, 1}, side{1, 0, 0};
        float load = 0;       // N
        float startLong = 0;  // m/s, contact velocity along forward at the step's start
        float startLat = 0;   // m/s, sideways
        Vec3 impulse{0};      // N·s, tyre impulse found so far
        // Slip velocity change per unit impulse along forward and side (bodies only), once known.
        float responseForward = 0, responseSide = 0;
        bool responsesKnown = false;
        float endSpin = 0;  // rad/s
        float forwardSlip = 0, sidewaysSlip = 0;
    } contact_;
};

}  // namespace engine
