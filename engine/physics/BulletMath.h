/*
 * Copies values component by component with no change of axes or units, so both libraries work in
 * the same coordinate frame.
 */
#pragma once
// Conversions between the runtime's glm types and Bullet's.
#include "engine/math/Types.h"

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <glm/mat3x3.hpp>

namespace engine {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
// glm's constructor takes w first, Bullet's takes it last; swapping them would silently give
// another rotation.
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const Vec3& position, const Quat& rotation) {
    return btTransform(toBt(rotation), toBt(position));
}
inline glm::mat3 toMat3(const btMatrix3x3& m) {
    glm::mat3 out;  // glm is column-major: out[column][row]
    // Bullet indexes by row, so m[0][2] lands in out[2][0].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c][r] = m[r][c];
    return out;
}

}  // namespace engine
