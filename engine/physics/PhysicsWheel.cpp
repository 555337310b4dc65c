/*
 * Simulates a wheel as a ray cast down from its mount, with a suspension force and a tyre model.
 * beginStep() finds the ground, applies the suspension and fills contact_; solveFriction() can
 * then run several times, refining the tyre impulse in solver bodies shared with other wheels;
 * endStep() applies the result to Bullet and advances the spin. beginStep() resets contact_, so
 * its body and ground indices must be set after that and before the first solveFriction().
 */
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsLimits.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Angles.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsCodecs.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TyreSolver.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {

// Slips are divided by this speed, so a floor is needed at standstill: a tread moving 0.05 m/s
// over the ground of a resting wheel counts as slip 0.5.
constexpr float kMinSpeed = 0.1f;    // m/s, floor of the speed slips are measured against
constexpr float kStickSpeed = 0.3f;  // m/s, below it a contact may hold still (static friction)
constexpr float kMaxSpin = 1000.0f;  // rad/s (about 9500 rpm): a wheel spun in the air stays finite
constexpr float kRadToDeg = 57.2957795f;
constexpr float kRadPerSecToRpm = 9.54929659f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 pointVelocity(const btRigidBody& rb, const Vec3& point) {
    // Bullet expects the point as an offset from the centre of mass, in world axes.
    return toVec3(rb.getVelocityInLocalPoint(toBt(point) - rb.getCenterOfMassPosition()));
}

// Velocity change along `dir` at `point` per unit impulse there, before any solver body exists.
float bodyResponse(const RigidBody& body, const btRigidBody& rb, const Vec3& dir, const Vec3& point) {
    // The sum is the inverse mass plus the turning the impulse causes through its arm. For 200 kg
    // with `dir` pointing through the centre of mass, the arm adds nothing and the result is 1/200
    // = 0.005.
    float k = rb.getInvMass();
    if (!body.freezeRotation()) {
        const btVector3 arm = toBt(point) - rb.getCenterOfMassPosition();
        const btVector3 d = toBt(dir);
        k += (rb.getInvInertiaTensorWorld() * arm.cross(d)).cross(arm).dot(d);
    }
    return std::max(k, 0.0f);
}

// Tyre impulse of one direction (N·s, along the direction that shrinks the slip); `slip` gets the
// slip left at the end of the step. `response` is the slip velocity change per unit impulse.
float tyreImpulse(float freeSlip, float startSlip, float response, float load, float dt, float speed, bool angle,
                  const WheelFrictionCurve& curve, bool slow, float& slip) {
    // freeSlip is the slip velocity that would remain without any tyre impulse. reach is the
    // velocity change that a grip coefficient of 1 yields in this step.
    SlipProblem p;
    p.freeSlip = freeSlip;
    p.startSlip = startSlip;
    p.reach = dt * response * load;
    p.speed = speed;
    p.angle = angle;
    p.curve = &curve;
    // The negated tests also catch NaN. With no load or no response the tyre does nothing, and the
    // free slip is reported as it is.
    if (!(response > 0) || !(load > 0) || !std::isfinite(freeSlip)) {
        slip = std::isfinite(freeSlip) ? p.slipOf(freeSlip) : 0;
        return 0;
    }
    // Static friction: at walking pace a contact the peak grip can stop stops outright.
    if (slow && std::fabs(freeSlip) <= load * dt * curve.peak() * response) {
        // For example, load 2000 N, dt 0.01 s, peak 1 and response 0.005 can stop up to 0.1 m/s; a
        // free slip of 0.05 m/s then needs 0.05 / 0.005 = 10 N·s.
        slip = 0;
        return freeSlip / response;
    }
    const float end = solveSlipVelocity(p);
    slip = p.slipOf(end);
    // The impulse is whatever takes the slip velocity from its free value to the solved one.
    return (freeSlip - end) / response;
}

}  // namespace

PhysicsWheel::PhysicsWheel() = default;

PhysicsWheel::PhysicsWheel(const PhysicsWheelSettings& settings) : settings_(settings) {
    // These checks exist only in builds with asserts enabled; settings from scene files are
    // checked by validate().
    assert(settings.mass > 0 && settings.radius > 0 && settings.suspensionDistance >= 0);
    assert(settings.forwardFriction.valid() && settings.sidewaysFriction.valid());
    assert(settings.suspensionSpring.spring >= 0 && settings.suspensionSpring.damper >= 0);
}

PhysicsWheel::~PhysicsWheel() {
    if (world_) world_->removeWheel(*this);
}

// Setters keep what they are given (scene files go through validate()); values are clamped where used.
void PhysicsWheel::setMass(float kg) { settings_.mass = kg; }
void PhysicsWheel::setRadius(float m) { settings_.radius = m; }
void PhysicsWheel::setSuspensionDistance(float m) { settings_.suspensionDistance = m; }
void PhysicsWheel::setSuspensionSpring(const SuspensionSpring& spring) { settings_.suspensionSpring = spring; }
void PhysicsWheel::setForwardFriction(const WheelFrictionCurve& curve) { settings_.forwardFriction = curve; }
void PhysicsWheel::setSidewaysFriction(const WheelFrictionCurve& curve) { settings_.sidewaysFriction = curve; }

float PhysicsWheel::inertia() const {
    // This is a solid disc, ½·m·r²: 20 kg at 0.3 m gives 0.9 kg·m². The floors keep the result
    // above zero, since the spin equations divide by it.
    const float r = std::max(settings_.radius, 1e-3f);
    return 0.5f * std::max(settings_.mass, 1e-3f) * r * r;
}

float PhysicsWheel::rpm() const { return spin_ * kRadPerSecToRpm; }

bool PhysicsWheel::getGroundHit(WheelHit& hit) const {
    // On false the caller's `hit` is left untouched.
    if (!grounded_) return false;
    hit = hit_;
    // hit_ is stored with a null collider; the pointer is fetched from the handle on each call, so
    // no raw pointer is kept between steps.
    hit.collider = hitCollider_.get();
    return true;
}

void PhysicsWheel::getWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    const Quat r = t.rotation();
    // travel_ is how far the wheel hangs below its mount: 0 when fully compressed, the whole
    // suspension distance in the air.
    position = t.transformPoint(settings_.center) - (r * kUp) * travel_;
    // The spin is applied first and the steering after it, so the axle turns with the steering and
    // the wheel rolls about the steered axle.
    rotation = glm::normalize(r * angleAxis(steerAngle, kUp) * angleAxis(spinAngle_, kRight));
}

RigidBody* PhysicsWheel::attachedRigidBody() const { return runtime().system<engine::PhysicsWorld>().bodyOf(object()); }

void PhysicsWheel::restoreState(const PhysicsWheelState& state) {
    // Restored values obey the same limits as endStep() keeps. Only the spin is restored, since
    // the contact is found again by the next beginStep().
    spin_ = std::isfinite(state.spin) ? std::clamp(state.spin, -kMaxSpin, kMaxSpin) : 0;
    spinAngle_ = std::isfinite(state.spinAngle) ? wrap360(state.spinAngle) : 0;
}

void PhysicsWheel::onEnable() { runtime().system<engine::PhysicsWorld>().addWheel(*this); }
void PhysicsWheel::onDisable() {
    if (world_) world_->removeWheel(*this);
    // Without this, getGroundHit() would go on reporting the last contact of a disabled wheel.
    grounded_ = false;
}

void PhysicsWheel::beginStep(PhysicsWorld& world, float dt) {
    // The last step's impulse must go, because solveFriction() starts by taking contact_.impulse
    // back out of the bodies.
    contact_ = Contact{};
    const float r = std::max(settings_.radius, 1e-3f);
    const float travel = std::max(settings_.suspensionDistance, 0.0f);
    const Transform& t = transform();
    const Quat rot = t.rotation();
    const Vec3 up = rot * kUp;
    const Vec3 top = t.transformPoint(settings_.center);
    RigidBody* body = world.bodyOf(object());

    RaycastHit hit;
    // The ray starts at the mount and ends at the lowest point of the fully extended wheel, so a
    // miss means the wheel is in the air.
    grounded_ = finite(top) && world.raycast(top, -up, travel + r, hit, body);
    hitCollider_.reset();
    if (!grounded_) {
        travel_ = travel;
        return;
    }
    // With travel 0.2, radius 0.3 and a hit at 0.4, the wheel hangs 0.1 down and the compression
    // is 0.1. A hit at 0.25 clamps travel_ to 0, but the compression is still 0.25, so the spring
    // keeps pushing harder past the stop.
    travel_ = std::clamp(hit.distance - r, 0.0f, travel);
    const float compression = travel + r - hit.distance;
    const Vec3 n = hit.normal;

    // Rolling direction: the steered forward laid into the ground plane.
    const Quat steer = angleAxis(steerAngle, up);
    const Vec3 steered = steer * (rot * kForward);
    Vec3 forward = steered - n * glm::dot(steered, n);
    // When the steered forward points almost straight along the normal, its projection vanishes
    // and cannot be normalised; the steered right direction gives the rolling direction instead.
    if (glm::dot(forward, forward) < 1e-8f) forward = glm::cross(steer * (rot * kRight), n);
    forward = glm::normalize(forward);
    // The normal and forward are perpendicular unit vectors, so the side needs no normalising.
    const Vec3 side = glm::cross(n, forward);

    hit_ = WheelHit{hit.point, n, forward, side, 0, 0, 0, nullptr};
    hitCollider_ = Ref<Collider>(hit.collider);
    contact_.point = hit.point;
    contact_.forcePoint = hit.point + up * settings_.forceAppPointDistance;
    contact_.normal = n;
    contact_.forward = forward;
    contact_.side = side;
    // Without a simulated body the hit is still reported, but the contact stays inactive: no
    // forces are applied and endStep() treats the wheel as free.
    if (!body || !body->body_ || body->isKinematic()) return;

    RigidBody* ground = hit.rigidBody && hit.rigidBody->body_ ? hit.rigidBody : nullptr;
    const btRigidBody& rb = *body->body_;
    Vec3 v = pointVelocity(rb, hit.point);
    // Slip is measured relative to the ground, so a moving platform carries the wheel along.
    // Kinematic ground counts here too, although no force is applied to it below.
    if (ground) v -= pointVelocity(*ground->body_, hit.point);
    contact_.active = true;
    contact_.body = body;
    contact_.ground = ground;
    contact_.startLong = glm::dot(v, forward);
    contact_.startLat = glm::dot(v, side);

    // Suspension. The ray length to a plane changes at (v·n)/(up·n) as the mount moves.
    const SuspensionSpring& s = settings_.suspensionSpring;
    // Falling at 1 m/s onto level ground gives a compression speed of 1. The floor of 0.1 limits
    // the result when the ray nearly grazes the surface.
    const float compressionSpeed = -glm::dot(v, n) / std::max(glm::dot(up, n), 0.1f);
    float response = bodyResponse(*body, rb, n, contact_.forcePoint);
    if (ground && !ground->isKinematic()) response += bodyResponse(*ground, *ground->body_, n, contact_.forcePoint);
    float damper = std::max(s.damper, 0.0f);
    // The damper may at most cancel the closing speed within one step; a stronger one would
    // reverse it and oscillate. With response 0.005 and dt 0.01 the cap is 1 / 0.00005 = 20000
    // N·s/m.
    if (response > 0) damper = std::min(damper, 1.0f / (response * dt));
    // This is the compression at which the spring gives no force. A target of 0.5 over 0.2 m of
    // travel gives 0.1, so at compression 0.15 a spring of 30000 pushes with 1500 N.
    const float relaxed = std::clamp(s.targetPosition, 0.0f, 1.0f) * travel;
    float force = std::max(s.spring, 0.0f) * (compression - relaxed) + damper * compressionSpeed;
    // The ground can only push: a fast rebound could make the sum negative, which would pull the
    // body down.
    force = std::isfinite(force) ? std::max(force, 0.0f) : 0.0f;
    contact_.load = force;
    hit_.force = force;
    if (force > 0) {
        body->body_->applyForce(toBt(n * force), toBt(contact_.forcePoint) - rb.getCenterOfMassPosition());
        if (ground && !ground->isKinematic())
            ground->body_->applyForce(toBt(-n * force),
                                      toBt(contact_.forcePoint) - ground->body_->getCenterOfMassPosition());
    }
}

namespace {

// The wheel's body and the simulated ground under it (if any), pushed at the tyre.
struct ContactBodies {
    // Impulses act at the force point while slip is read at the contact point, so raising the
    // force point changes how far the body leans without moving the place where slip is measured.
    SolverBody& b;
    SolverBody* g;
    Vec3 pa, pc;  // where impulses go (the force point) and where velocities are read (the contact)

    void push(const Vec3& impulse) const {
        b.applyImpulse(impulse, pa);
        if (g) g->applyImpulse(-impulse, pa);
    }
    Vec3 velocity() const { return g ? b.velocityAt(pc) - g->velocityAt(pc) : b.velocityAt(pc); }
    float response(const Vec3& d) const {
        // Equal and opposite impulses move both bodies apart, so their responses add up.
        float k = b.response(d, pa, pc);
        if (g) k += g->response(d, pa, pc);
        return std::max(k, 0.0f);
    }
};

// What a step's tyre solve holds fixed.
struct TyreStep {
    float dt, r, inertia, load, speed;
    bool slow;  // at walking pace: static friction may hold
};

struct ForwardImpulse {
    float impulse = 0;   // N·s along the rolling direction
    float endSpin = 0;   // rad/s
    float spinFree = 0;  // rad/s before the tyre's impulse
    // Direction of the brake torque on the spin, +1 or -1; 0 when there is no braking.
    float brakeSign = 0;
    bool locked = false;
};

// Forward: first whether the brake can hold the wheel still, else the rolling wheel.
ForwardImpulse solveForward(const ContactBodies& c, const Vec3& f, float kBody, float startLong, float spin,
                            float motorTorque, float brakeTorque, const TyreStep& t, const WheelFrictionCurve& fc) {
    const float vLong = glm::dot(c.velocity(), f);
    // This is the spin after the motor alone, before the brake and the tyre act.
    const float spinDriven = spin + t.dt * motorTorque / t.inertia;
    const float brake = std::isfinite(brakeTorque) ? std::max(brakeTorque, 0.0f) : 0.0f;
    float slip = 0;
    float lockedImpulse = 0;
    ForwardImpulse out;
    if (brake > 0) {
        // A locked wheel has no tread speed, so its slip is minus the ground speed, and only the
        // bodies respond to the impulse.
        lockedImpulse = tyreImpulse(-vLong, -startLong, kBody, t.load, t.dt, t.speed, false, fc, t.slow, slip);
        // Brake torque that holds the wheel at ω = 0 against the motor and the tyre.
        const float holding = (lockedImpulse * t.r - t.inertia * spinDriven) / t.dt;
        // Say inertia is 0.9, the driven spin 10 rad/s, dt 0.01 and the tyre impulse 0: holding is
        // -900 N·m. A brake of 1000 locks the wheel; one of 500 does not, and acts with sign -1.
        out.locked = std::fabs(holding) <= brake;
        out.brakeSign = holding >= 0 ? 1.0f : -1.0f;
    }
    // An unlocked brake works at full torque: in that example 500 N·m takes the spin from 10 to
    // about 4.4 rad/s.
    out.spinFree = spinDriven + (out.locked ? 0.0f : t.dt * out.brakeSign * brake / t.inertia);
    out.impulse = lockedImpulse;
    if (!out.locked) {
        // The impulse also slows the wheel itself, so r²/inertia joins the response: 0.09 / 0.9 =
        // 0.1 for a 0.3 m wheel.
        out.impulse = tyreImpulse(out.spinFree * t.r - vLong, spin * t.r - startLong, kBody + t.r * t.r / t.inertia,
                                  t.load, t.dt, t.speed, false, fc, t.slow, slip);
        out.endSpin = out.spinFree - out.impulse * t.r / t.inertia;
        if (out.brakeSign != 0 && out.endSpin * out.brakeSign > 0) {
            // The brake would have turned the wheel backwards: it locks instead.
            out.locked = true;
            out.impulse = lockedImpulse;
            out.endSpin = 0;
        }
    }
    return out;
}

// Both directions together stay inside the ellipse of the peak grips.
void keepInsideGripEllipse(ForwardImpulse& fwd, float& jLat, const TyreStep& t, const WheelFrictionCurve& fc,
                           const WheelFrictionCurve& sc) {
    float& jLong = fwd.impulse;
    const float maxLong = t.load * t.dt * fc.peak(), maxLat = t.load * t.dt * sc.peak();
    // Each impulse becomes a share of its own peak. Shares of 0.8 and 0.8 give q = 1.28, and
    // scaling by about 0.88 brings both to about 0.71, on the ellipse.
    const float ql = maxLong > 0 ? jLong / maxLong : 0, qs = maxLat > 0 ? jLat / maxLat : 0;
    if (!(maxLong > 0)) jLong = 0;
    if (!(maxLat > 0)) jLat = 0;
    const float q = ql * ql + qs * qs;
    if (!(q > 1)) return;
    const float scale = 1 / std::sqrt(q);
    jLong *= scale;
    jLat *= scale;
    if (!fwd.locked) {
        // A smaller tyre impulse holds the wheel back less, so the end spin is worked out again,
        // and the brake still may not carry it past zero.
        fwd.endSpin = fwd.spinFree - jLong * t.r / t.inertia;
        if (fwd.brakeSign != 0 && fwd.endSpin * fwd.brakeSign > 0) fwd.endSpin = 0;
    }
}

}  // namespace

void PhysicsWheel::solveFriction(std::vector<SolverBody>& bodies, float dt) {
    if (!contact_.active) return;
    const ContactBodies c{bodies[static_cast<size_t>(contact_.bodyIndex)],
                          contact_.groundIndex >= 0 ? &bodies[static_cast<size_t>(contact_.groundIndex)] : nullptr,
                          contact_.forcePoint, contact_.point};
    const Vec3 f = contact_.forward, s = contact_.side;

    // Solve again from scratch, with the other wheels' latest impulses in the bodies.
    c.push(-contact_.impulse);
    // The fields are filled by position, so their order must match TyreStep. The speed comes from
    // the start of the step and therefore stays the same in every pass.
    const TyreStep t{dt,
                     std::max(settings_.radius, 1e-3f),
                     this->inertia(),
                     contact_.load,
                     std::max(std::fabs(contact_.startLong), kMinSpeed),
                     std::fabs(contact_.startLong) < kStickSpeed};
    const WheelFrictionCurve& fc = settings_.forwardFriction;
    const WheelFrictionCurve& sc = settings_.sidewaysFriction;
    // What an impulse along each direction does depends on neither impulse: worked out in the
    // first pass for the others.
    if (!contact_.responsesKnown) {
        contact_.responseForward = c.response(f);
        contact_.responseSide = c.response(s);
        contact_.responsesKnown = true;
    }
    ForwardImpulse fwd =
        solveForward(c, f, contact_.responseForward, contact_.startLong, spin_, motorTorque, brakeTorque, t, fc);

    // Sideways, with the forward impulse already in the bodies.
    c.push(f * fwd.impulse);
    float slip = 0;
    // Forward slip is tread speed minus ground speed, but here the body's own sideways velocity is
    // passed in, so the impulse has to point against it.
    float jLat = -tyreImpulse(glm::dot(c.velocity(), s), contact_.startLat, contact_.responseSide, t.load, dt, t.speed,
                              true, sc, t.slow, slip);
    // The forward impulse was in the bodies only for the sideways solve; it comes out again
    // because the ellipse may still shrink it.
    c.push(-f * fwd.impulse);

    keepInsideGripEllipse(fwd, jLat, t, fc, sc);
    Vec3 impulse = f * fwd.impulse + s * jLat;
    float endSpin = fwd.endSpin;
    if (!finite(impulse) || !std::isfinite(endSpin)) {
        // A non-finite impulse would spread through the shared bodies to the other wheels, so this
        // pass gives none.
        impulse = Vec3(0);
        endSpin = 0;
    }
    contact_.impulse = impulse;
    contact_.endSpin = endSpin;
    // Exactly the stored impulse is pushed, so the next pass can take it out again by its
    // negative.
    c.push(impulse);
}

void PhysicsWheel::endStep(std::vector<SolverBody>& bodies, float dt) {
    if (contact_.active) {
        const SolverBody& b = bodies[static_cast<size_t>(contact_.bodyIndex)];
        const SolverBody* g = contact_.groundIndex >= 0 ? &bodies[static_cast<size_t>(contact_.groundIndex)] : nullptr;
        const Vec3 v = g ? b.velocityAt(contact_.point) - g->velocityAt(contact_.point) : b.velocityAt(contact_.point);
        const float speed = std::max(std::fabs(contact_.startLong), kMinSpeed);
        const float r = std::max(settings_.radius, 1e-3f);
        // spin_ changes only now because each solveFriction() pass reads it as the spin at the
        // start of the step.
        spin_ = contact_.endSpin;
        // The slips the wheel is left with, as the body will move after this step's tyre forces.
        hit_.forwardSlip = (spin_ * r - glm::dot(v, contact_.forward)) / speed;
        // This is an angle in radians: 1 m/s sideways at 10 m/s forward gives about 0.1.
        hit_.sidewaysSlip = std::atan(glm::dot(v, contact_.side) / speed);
        if (!std::isfinite(hit_.forwardSlip)) hit_.forwardSlip = 0;
        if (!std::isfinite(hit_.sidewaysSlip)) hit_.sidewaysSlip = 0;
        // Bullet integrates forces over the step, so dividing by dt gives the same impulse back:
        // 10 N·s at dt 0.01 is 1000 N.
        const Vec3 force = contact_.impulse / dt;
        btRigidBody& rb = *contact_.body->body_;
        rb.applyForce(toBt(force), toBt(contact_.forcePoint) - rb.getCenterOfMassPosition());
        if (contact_.ground && !contact_.ground->isKinematic()) {
            btRigidBody& gb = *contact_.ground->body_;
            gb.applyForce(toBt(-force), toBt(contact_.forcePoint) - gb.getCenterOfMassPosition());
        }
    } else {
        // A free wheel: the motor spins it, the brake slows it down to a stop and no further.
        const float inertia = this->inertia();
        const float driven = spin_ + dt * motorTorque / inertia;
        const float brake = std::isfinite(brakeTorque) ? dt * std::max(brakeTorque, 0.0f) / inertia : 0.0f;
        // copysign sets the brake against the turning direction: with a brake step of 0.5, a spin
        // of -10 becomes -9.5 and one of 0.3 becomes 0.
        spin_ = std::fabs(driven) <= brake ? 0.0f : driven - std::copysign(brake, driven);
    }
    spin_ = std::isfinite(spin_) ? std::clamp(spin_, -kMaxSpin, kMaxSpin) : 0.0f;
    // The angle advances with the new spin and is wrapped so that it does not grow and lose float
    // precision.
    spinAngle_ = wrap360(spinAngle_ + spin_ * dt * kRadToDeg);
}

std::string PhysicsWheel::validate() const {
    // The comparisons are negated so that NaN is refused as well.
    if (!(settings_.mass > 0)) return "PhysicsWheel.mass must be above 0 kg";
    if (!(settings_.radius > 0)) return "PhysicsWheel.radius must be above 0 m";
    if (!(settings_.suspensionDistance >= 0)) return "PhysicsWheel.suspensionDistance must be 0 m or more";
    const Vec3 c = glm::abs(settings_.center);
    if (!(settings_.radius <= kMaxShapeExtent) || !(settings_.suspensionDistance <= kMaxShapeExtent) ||
        !(std::max({c.x, c.y, c.z}) <= kMaxShapeExtent))
        return "PhysicsWheel radius, suspensionDistance and center must be within 1e5 m";
    return {};
}

void PhysicsWheel::reflect(TypeBuilder<PhysicsWheel>& t) {
    using W = PhysicsWheel;
    // Settings go through their setters, while rpm and isGrounded have only a getter because the
    // simulation produces them.
    t.field("motorTorque", &W::motorTorque)
        .field("brakeTorque", &W::brakeTorque)
        .field("steerAngle", &W::steerAngle)
        .accessor<float>(
            "mass", [](const W& w) { return w.mass(); }, [](W& w, float v) { w.setMass(v); })
        .accessor<float>(
            "radius", [](const W& w) { return w.radius(); }, [](W& w, float v) { w.setRadius(v); })
        .accessor<Vec3>(
            "center", [](const W& w) { return w.center(); }, [](W& w, const Vec3& v) { w.setCenter(v); })
        .accessor<float>(
            "suspensionDistance", [](const W& w) { return w.suspensionDistance(); },
            [](W& w, float v) { w.setSuspensionDistance(v); })
        .accessor<float>(
            "forceAppPointDistance", [](const W& w) { return w.forceAppPointDistance(); },
            [](W& w, float v) { w.setForceAppPointDistance(v); })
        .accessor<SuspensionSpring>(
            "suspensionSpring", [](const W& w) { return w.suspensionSpring(); },
            [](W& w, const SuspensionSpring& v) { w.setSuspensionSpring(v); })
        .accessor<WheelFrictionCurve>(
            "forwardFriction", [](const W& w) { return w.forwardFriction(); },
            [](W& w, const WheelFrictionCurve& v) { w.setForwardFriction(v); })
        .accessor<WheelFrictionCurve>(
            "sidewaysFriction", [](const W& w) { return w.sidewaysFriction(); },
            [](W& w, const WheelFrictionCurve& v) { w.setSidewaysFriction(v); })
        .property("rpm", [](const W& w) { return w.rpm(); })
        .property("isGrounded", [](const W& w) { return w.isGrounded(); });
}

}  // namespace engine
