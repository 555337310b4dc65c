/*
 * Provides a ball's Bullet shape, volume and inertia from one scaled radius, so collision and mass
 * agree.
 */
#include "engine/physics/SphereCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float scaledRadius(float radius, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    // Bullet spheres cannot stretch, so the largest scale counts: radius 0.5 at scale (1, 2, -3)
    // gives 1.5. The floor keeps the radius above zero.
    return std::max(std::fabs(radius) * std::max({s.x, s.y, s.z}), 1e-4f);
}
}  // namespace

void SphereCollider::setRadius(float radius) {
    if (radius == radius_) return;
    radius_ = radius;
    changed();
}

ColliderShape SphereCollider::makeShape(const Vec3& scale) const {
    ColliderShape out;
    out.shape = std::make_unique<btSphereShape>(scaledRadius(radius_, scale));
    return out;
}

ShapeMass SphereCollider::massOf(const Vec3& scale) const {
    const float r = scaledRadius(radius_, scale);
    // Volume 4/3·π·r³, and a solid ball's inertia per kg, 2/5·r².
    return {4.18879020f * r * r * r, Vec3(0.4f * r * r)};
}

float SphereCollider::extent() const { return std::fabs(radius_); }

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    reflectCommon(t);
    t.accessor<float>(
        "radius", [](const SphereCollider& c) { return c.radius(); },
        [](SphereCollider& c, float v) { c.setRadius(v); });
}

}  // namespace engine
