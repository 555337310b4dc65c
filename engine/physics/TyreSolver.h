#pragma once
// The numerical core of the wheel's tyre: the velocity bookkeeping of the bodies a tyre pushes on,
// and the implicit slip solve.
//
// Why implicit: the wheel's spin inertia is small (½·m·r² ≈ 1 kg·m² for a motorbike wheel), so a
// tyre force read off the friction curve at the slip of the start of a step can flip the slip's
// sign within one 20 ms step and the wheel shakes. Instead each tyre direction finds the slip it
// will have at the end of the step and uses the curve's force there (implicit Euler):
//   u_end = u_free − dt·K·F,   F = N·curve(slip(u_end))
// u is the slip velocity (m/s) at the contact, u_free what it would be after the step without the
// tyre force, K the velocity change per unit impulse (1/kg, wheel spin and bodies), N the normal
// force. The force never exceeds what stops the slip, so the tyre cannot overshoot.
#include "engine/math/Types.h"
#include "engine/physics/WheelFrictionCurve.h"

#include <glm/mat3x3.hpp>

namespace engine {

// A body as the tyres see it during one step: the velocity it would end the step with (gravity,
// forces already applied, drag) plus the change from the tyre impulses found so far.
struct SolverBody {
    Vec3 centerOfMass{0};        // m, world
    Vec3 freeVelocity{0};        // m/s at the end of the step without tyre impulses
    Vec3 freeAngular{0};         // rad/s, world
    float invMass = 0;           // 1/kg, drag scaling included; 0 for static and kinematic bodies
    glm::mat3 invInertia{0.0f};  // 1/(kg·m²), world axes, drag scaling included
    Vec3 deltaVelocity{0};       // m/s from the tyre impulses so far
    Vec3 deltaAngular{0};        // rad/s

    Vec3 velocityAt(const Vec3& point) const {
        return freeVelocity + deltaVelocity + glm::cross(freeAngular + deltaAngular, point - centerOfMass);
    }
    void applyImpulse(const Vec3& impulse, const Vec3& point) {
        deltaVelocity += invMass * impulse;
        deltaAngular += invInertia * glm::cross(point - centerOfMass, impulse);
    }
    // Velocity change at `velocityPoint` along `dir` per unit impulse along `dir` at `forcePoint`.
    float response(const Vec3& dir, const Vec3& forcePoint, const Vec3& velocityPoint) const {
        const Vec3 dw = invInertia * glm::cross(forcePoint - centerOfMass, dir);
        return invMass + glm::dot(glm::cross(dw, velocityPoint - centerOfMass), dir);
    }
};

// One tyre direction for one step.
struct SlipProblem {
    float freeSlip = 0;   // m/s, slip velocity at the end of the step without tyre force
    float startSlip = 0;  // m/s, slip velocity now: tells which side of the curve the tyre is on
    float reach = 0;      // m/s, dt·K·N: slip velocity removed by a curve value of 1
    float speed = 1;      // m/s, rolling speed the slip is measured against (> 0)
    bool angle = false;   // slip = atan(u / speed) (sideways) instead of u / speed (forward)
    const WheelFrictionCurve* curve = nullptr;

    float slipOf(float u) const;
};

// The slip velocity at the end of the step, with the sign of freeSlip and no larger. Where the
// curve falls steeply there may be several solutions; the one reached by sliding continuously
// from startSlip is taken, so a gripping tyre keeps gripping and a spinning one keeps spinning.
float solveSlipVelocity(const SlipProblem& p);

}  // namespace engine
