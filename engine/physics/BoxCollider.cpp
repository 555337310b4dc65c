#include "engine/physics/BoxCollider.h"

#include "engine/physics/BulletMath.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kMinExtent = 1e-4f;  // m; Bullet cannot collide a flat box

Vec3 scaledSize(const Vec3& size, const Vec3& scale) { return glm::max(glm::abs(size * scale), Vec3(kMinExtent)); }
}  // namespace

void BoxCollider::setSize(const Vec3& size) {
    if (size == size_) return;
    size_ = size;
    changed();
}

ColliderShape BoxCollider::makeShape(const Vec3& scale) const {
    const Vec3 half = 0.5f * scaledSize(size_, scale);
    ColliderShape out;
    auto box = std::make_unique<btBoxShape>(toBt(half));
    // Bullet rounds the box's edges by its margin, kept inside the box; thin boxes need a thin one.
    const float smallest = std::min({half.x, half.y, half.z});
    box->setMargin(std::min(0.04f, 0.5f * smallest));
    out.shape = std::move(box);
    return out;
}

ShapeMass BoxCollider::massOf(const Vec3& scale) const {
    const Vec3 s = scaledSize(size_, scale);
    const Vec3 sq = s * s;
    return {s.x * s.y * s.z, Vec3(sq.y + sq.z, sq.x + sq.z, sq.x + sq.y) / 12.0f};
}

float BoxCollider::extent() const { return std::max({std::fabs(size_.x), std::fabs(size_.y), std::fabs(size_.z)}); }

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    reflectCommon(t);
    t.accessor<Vec3>(
        "size", [](const BoxCollider& c) { return c.size(); }, [](BoxCollider& c, const Vec3& v) { c.setSize(v); });
}

}  // namespace engine
