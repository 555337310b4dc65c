/*
 * Takes the planes of a view volume from its clip matrix to reject spheres, and picks a level of
 * detail from a shape's size in pixels.
 */
#include "engine/render/ViewCulling.h"

#include <glm/gtc/matrix_access.hpp>

namespace engine {

std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
    const Vec4 r0 = glm::row(m, 0), r1 = glm::row(m, 1), r2 = glm::row(m, 2), r3 = glm::row(m, 3);
    // Clip space keeps x, y and z between -w and w, so each pair is the w row plus and minus
    // another row.
    std::array<Vec4, 6> p = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // With unit normals the plane equation gives a distance that can be compared with a sphere's
    // radius.
    for (Vec4& q : p) q /= glm::length(Vec3(q));
    return p;
}

bool sphereVisible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

int detailLevel(const Vec3& centre, float radius, float roundRadius, const Vec3& eye, float pixelsPerMetre) {
    // The outline's radius in pixels, against what 16, 12 and 8 segments around keep within a pixel.
    const float distance = glm::length(centre - eye);
    // Inside the sphere the finest level is used; this also keeps a zero distance out of the
    // division.
    if (distance <= radius) return 0;
    const float pixels = roundRadius * pixelsPerMetre / distance;
    // A round radius of 0.5 at 800 pixels per metre and distance 10 is 40 pixels: level 1.
    return pixels > 52 ? 0 : pixels > 29 ? 1 : pixels > 13 ? 2 : 3;
}

}  // namespace engine
