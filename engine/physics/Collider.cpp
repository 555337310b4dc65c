#include "engine/physics/Collider.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace engine {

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
    shapeStale_ = true;
    if (world_) world_->colliderChanged(*this);
}

} // namespace engine
