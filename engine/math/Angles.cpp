#include "engine/math/Angles.h"

#include <cmath>

namespace engine {

Quat euler(float pitchDeg, float yawDeg, float rollDeg) {
    const Quat yaw = glm::angleAxis(glm::radians(yawDeg), kUp);
    const Quat pitch = glm::angleAxis(glm::radians(pitchDeg), kRight);
    const Quat roll = glm::angleAxis(glm::radians(rollDeg), kForward);
    return yaw * pitch * roll;
}

Vec3 eulerAngles(const Quat& q) {
    // M = Ry * Rx * Rz. With M[r][c] the row r, column c element:
    // M12 = -sin x, M02 = sin y cos x, M22 = cos y cos x, M10 = cos x sin z, M11 = cos x cos z.
    // glm matrices are column-major, so M[r][c] is m[c][r].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r = 0.0f;  // fmod of a tiny negative can round up to 360
    return r;
}

float deltaAngle(float a, float b) {
    float d = wrap360(b - a);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

Quat angleAxis(float deg, const Vec3& axis) { return glm::angleAxis(glm::radians(deg), glm::normalize(axis)); }

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return identityQuat();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(kForward, f);  // forward parallel to up
    if (glm::length(r) < 1e-6f) r = kRight;
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::quat_cast(glm::mat3(r, u, f));
}

}  // namespace engine
