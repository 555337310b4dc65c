#pragma once
// The tyre's friction coefficient as a function of slip: a smooth rise from 0 to the extremum
// (the grip peak), a smooth fall to the asymptote (sliding grip), flat after it; the whole curve
// is scaled by `stiffness`. Forward friction reads the slip ratio, sideways friction the slip
// angle in radians (see PhysicsWheel.h).
namespace engine {

struct WheelFrictionCurve {
    float extremumSlip = 0.12f;    // slip at the grip peak (> 0)
    float extremumValue = 1.0f;    // friction coefficient at the peak: tyre force / normal force
    float asymptoteSlip = 0.6f;    // slip from which the tyre slides at constant grip (> extremumSlip)
    float asymptoteValue = 0.75f;  // friction coefficient while sliding
    float stiffness = 1.0f;        // multiplies the whole curve; game code varies it for drifts

    // Friction coefficient at `slip` (either sign; the curve is symmetric), stiffness included.
    float evaluate(float slip) const;
    // The highest coefficient anywhere on the curve, stiffness included.
    float peak() const;
    // Checked in debug builds when a wheel takes the curve.
    bool valid() const;

    bool operator==(const WheelFrictionCurve&) const = default;
};

}  // namespace engine
