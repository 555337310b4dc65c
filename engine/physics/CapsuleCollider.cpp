/*
 * Describes a capsule to the physics code as a Bullet shape, a volume with its inertia, and a size
 * for range checks. makeShape() and massOf() both go through scaled(), so the collision shape and
 * the mass agree for any object scale. Setters that alter a value call changed(), which marks the
 * built shape stale.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

void CapsuleCollider::setRadius(float radius) {
    if (radius == radius_) return;
    radius_ = radius;
    changed();
}

void CapsuleCollider::setHeight(float height) {
    if (height == height_) return;
    height_ = height;
    changed();
}

void CapsuleCollider::setDirection(int axis) {
    axis = std::clamp(axis, 0, 2);
    if (axis == direction_) return;
    direction_ = axis;
    changed();
}

// The radius takes the larger of the two scales across the axis. Radius 0.5, height 2, direction 1
// and scale (1, 2, 3) give radius 1.5 and cylinder 2 * 2 - 3 = 1. A height below the diameter
// leaves a cylinder of 0, a sphere. The radius floor keeps the volume that massOf() divides by
// above zero.
void CapsuleCollider::scaled(const Vec3& scale, float& radius, float& cylinder) const {
    const Vec3 s = glm::abs(scale);
    const int a = std::clamp(direction_, 0, 2);
    const float across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
    radius = std::max(std::fabs(radius_) * across, 1e-4f);
    cylinder = std::max(std::fabs(height_) * s[a] - 2 * radius, 0.0f);
}

ColliderShape CapsuleCollider::makeShape(const Vec3& scale) const {
    float r, h;
    scaled(scale, r, h);
    ColliderShape out;
    // Bullet's capsule height is the distance between the hemisphere centres, which is h and not
    // the tip-to-tip height.
    switch (std::clamp(direction_, 0, 2)) {
    case 0: out.shape = std::make_unique<btCapsuleShapeX>(r, h); break;
    case 1: out.shape = std::make_unique<btCapsuleShape>(r, h); break;
    default: out.shape = std::make_unique<btCapsuleShapeZ>(r, h); break;
    }
    return out;
}

// A cylinder of length h and two hemispheres, each about its own centre and then moved out to
// the capsule's centre (the hemispheres' centroids sit 3r/8 from the flat face).
ShapeMass CapsuleCollider::massOf(const Vec3& scale) const {
    float r, h;
    scaled(scale, r, h);
    const float pi = 3.14159265f;
    const float vCyl = pi * r * r * h;
    const float vCaps = 4.0f / 3.0f * pi * r * r * r;
    const float v = vCyl + vCaps;
    const float along = vCyl * r * r / 2 + vCaps * 0.4f * r * r;
    // Moving a hemisphere out by h/2 + 3r/8 adds h²/4 + 3hr/8 + 9r²/64, and the last term cancels
    // against its inertia about its own centroid, 0.4r² - 9r²/64.
    const float across = vCyl * (r * r / 4 + h * h / 12) + vCaps * (0.4f * r * r + h * h / 4 + 0.375f * h * r);
    Vec3 unit(across / v);
    unit[std::clamp(direction_, 0, 2)] = along / v;
    return {v, unit};
}

std::string CapsuleCollider::validate() const {
    if (std::string problem = Collider::validate(); !problem.empty()) return problem;
    if (direction_ < 0 || direction_ > 2) return "CapsuleCollider.direction must be 0 (x), 1 (y) or 2 (z)";
    // Written as a negation so that NaN is refused too.
    if (!(radius_ > 0)) return "CapsuleCollider.radius must be above 0";
    return {};
}

float CapsuleCollider::extent() const { return std::max(std::fabs(radius_), std::fabs(height_)); }

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    reflectCommon(t);
    t.accessor<float>(
         "radius", [](const CapsuleCollider& c) { return c.radius(); },
         [](CapsuleCollider& c, float v) { c.setRadius(v); })
        .accessor<float>(
            "height", [](const CapsuleCollider& c) { return c.height(); },
            [](CapsuleCollider& c, float v) { c.setHeight(v); })
        .accessor<int>(
            "direction", [](const CapsuleCollider& c) { return c.direction(); },
            [](CapsuleCollider& c, int v) {
                // Stored without the clamp of setDirection(), so validate() can still report a bad
                // axis; the shape code clamps for itself.
                c.direction_ = v;
                c.changed();
            });
}

}  // namespace engine
