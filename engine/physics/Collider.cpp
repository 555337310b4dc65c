/*
 * Holds the settings the collider types share and tells the physics world when they change.
 * Enabling registers the collider with the world and disabling removes it; in between, setters go
 * through changed(), which marks the shape stale and notifies the world. validate() checks the
 * scaled shape and its placement, using the extent() each type supplies.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>

#include "engine/physics/PhysicsLimits.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Defaulted here and not in the header, where the Bullet types are only declared: unique_ptr needs
// the complete type to delete them.
ColliderShape::ColliderShape() = default;
ColliderShape::~ColliderShape() = default;
ColliderShape::ColliderShape(ColliderShape&&) noexcept = default;
ColliderShape& ColliderShape::operator=(ColliderShape&&) noexcept = default;

Collider::Collider() = default;

Collider::~Collider() {
    // Normally gone already (onDisable); this covers a component destroyed without its hooks.
    if (world_) world_->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    changed();
}

void Collider::setCenter(const Vec3& center) {
    if (center == center_) return;
    center_ = center;
    changed();
}

void Collider::setFriction(float friction) {
    friction_ = std::max(friction, 0.0f);
    changed();
}

void Collider::setRollingFriction(float rolling) {
    // The finite test comes first because std::max(NaN, 0.0f) returns NaN.
    rollingFriction_ = std::isfinite(rolling) ? std::max(rolling, 0.0f) : 0.0f;
    changed();
}

void Collider::setBounciness(float bounciness) {
    bounciness_ = std::clamp(bounciness, 0.0f, 1.0f);
    changed();
}

const std::string& Collider::tag() const { return object().tag; }

void Collider::onEnable() { runtime().system<engine::PhysicsWorld>().addCollider(*this); }
void Collider::onDisable() {
    if (world_) world_->removeCollider(*this);
}

void Collider::changed() {
    // Set even outside the world, so a change made while disabled is not lost.
    shapeStale_ = true;
    if (world_) world_->colliderChanged(*this);
}

std::string Collider::validate() const {
    // Magnitudes only, so a mirrored object with negative scale meets the same limits.
    const Vec3 scale = glm::abs(transform().lossyScale());
    const float largest = std::max({scale.x, scale.y, scale.z});
    const Vec3 position = transform().position();
    const auto within = [](float v, float limit) { return std::fabs(v) <= limit; };  // false for NaN
    const std::string type(typeName());
    if (!within(largest, kMaxScale)) return type + ": the object's scale is beyond " + std::to_string(kMaxScale);
    if (!within(position.x, kMaxWorldPosition) || !within(position.y, kMaxWorldPosition) ||
        !within(position.z, kMaxWorldPosition))
        return type + ": the object's position is more than 1e6 m from the origin";
    // The largest axis scale is applied to the whole extent, a cautious bound: an extent of 60000
    // m at scale (2, 1, 1) counts as 120000 m and is refused.
    if (!within(extent() * largest, kMaxShapeExtent)) return type + ": the shape is larger than 1e5 m";
    const Vec3 c = center_ * scale;
    if (!within(c.x, kMaxShapeExtent) || !within(c.y, kMaxShapeExtent) || !within(c.z, kMaxShapeExtent))
        return type + ".center is more than 1e5 m from the object";
    return {};
}

}  // namespace engine
