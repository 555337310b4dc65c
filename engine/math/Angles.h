#pragma once
// Euler angles in degrees. Euler(x, y, z) = yaw(y) * pitch(x) * roll(z): roll about forward
// first, then pitch about right, then yaw about up. Reading angles back gives each in [0, 360).
#include "engine/math/Types.h"

namespace engine {

Quat euler(float pitchDeg, float yawDeg, float rollDeg);
inline Quat euler(const Vec3& deg) { return euler(deg.x, deg.y, deg.z); }

// Angles (pitch, yaw, roll) of a rotation, each in [0, 360).
Vec3 eulerAngles(const Quat& q);

// Angle reduced into [0, 360).
float wrap360(float deg);
// Shortest signed turn from a to b, in (-180, 180].
float deltaAngle(float a, float b);
float clamp01(float v);
// Rotation of `deg` degrees about `axis` (need not be unit length, must not be zero).
Quat angleAxis(float deg, const Vec3& axis);
// Rotation whose forward axis points along `forward`, keeping `up` as up as far as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);

}  // namespace engine
