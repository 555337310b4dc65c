/*
 * Keeps a body's settings and is the face game code uses for the Bullet body that PhysicsWorld
 * holds while the component is enabled. Setters store the value in settings_ first, and most then
 * tell the world, so a body that is not simulated can be configured the same way. Velocities live
 * in body_ when there is one and in the pending fields otherwise. Reads that depend on the centre
 * of mass call settle() first, since colliders gained since the last rebuild can still move that
 * centre.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsCodecs.h"
#include "engine/physics/PhysicsLimits.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

RigidBody::RigidBody() = default;

RigidBody::RigidBody(const RigidBodySettings& settings) : settings_(settings) {
    // The checks are written as what must hold, so a NaN fails them too. They vanish in builds
    // with NDEBUG.
    assert(settings.mass > 0 && settings.drag >= 0 && settings.angularDrag >= 0);
    assert(!settings.inertiaTensor || glm::all(glm::greaterThanEqual(*settings.inertiaTensor, Vec3(0))));
}

RigidBody::~RigidBody() {
    // Runs before the members are destroyed, so the world can still reach body_ and compound_
    // while it lets go of them.
    if (world_) world_->removeBody(*this);
}

// Setters keep what they are given (scene files go through validate()); the world clamps on use.
void RigidBody::setMass(float kg) {
    settings_.mass = kg;
    if (world_) world_->bodyChanged(*this);
}

// Unlike the mass, the two drags are only stored; no bodyChanged() follows.
void RigidBody::setDrag(float perSecond) { settings_.drag = perSecond; }
void RigidBody::setAngularDrag(float perSecond) { settings_.angularDrag = perSecond; }

void RigidBody::setUseGravity(bool use) {
    if (use == settings_.useGravity) return;
    settings_.useGravity = use;
    if (world_) world_->bodyChanged(*this);
}

void RigidBody::setKinematic(bool kinematic) {
    // More than a shortcut: without it, setKinematic(false) on a moving dynamic body would stop
    // it, because the code below zeroes the velocities in both directions.
    if (kinematic == settings_.isKinematic) return;
    settings_.isKinematic = kinematic;
    // Velocity setters ignore kinematic bodies, so a value left here could not be cleared later
    // and would return once the body is dynamic again.
    pendingVelocity_ = pendingAngular_ = Vec3(0);
    if (!world_) return;
    world_->bodyChanged(*this);
    // Relies on body_ existing whenever world_ is set. A body turned back to dynamic therefore
    // starts from rest.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
}

void RigidBody::setFreezeRotation(bool freeze) {
    if (freeze == settings_.freezeRotation) return;
    settings_.freezeRotation = freeze;
    // setAngularVelocity() does nothing while frozen, so an old spin kept here would outlast the
    // freeze.
    if (freeze) pendingAngular_ = Vec3(0);
    if (world_) world_->bodyChanged(*this);
}

Vec3 RigidBody::centerOfMass() const {
    if (world_) world_->settle();
    // A centre that was set wins over the colliders' one. Before the world has worked one out,
    // autoCenter_ is zero, the object's origin.
    return settings_.centerOfMass.value_or(autoCenter_);
}

void RigidBody::setCenterOfMass(const Vec3& local) {
    settings_.centerOfMass = local;
    // Uses centerChanged() rather than bodyChanged() because the shapes have to be shifted around
    // the new centre.
    if (world_) world_->centerChanged(*this);
}

void RigidBody::resetCenterOfMass() {
    settings_.centerOfMass.reset();
    if (world_) world_->centerChanged(*this);
}

Vec3 RigidBody::inertiaTensor() const {
    if (world_) world_->settle();
    // The automatic inertia is stored per kg, so it follows the mass: 0.1 at 50 kg gives 5 kg·m²
    // on an axis. A tensor that was set is returned as it is, whatever the mass.
    return settings_.inertiaTensor.value_or(autoUnitInertia_ * settings_.mass);
}

void RigidBody::setInertiaTensor(const Vec3& diagonal) {
    settings_.inertiaTensor = diagonal;
    if (world_) world_->bodyChanged(*this);
}

void RigidBody::resetInertiaTensor() {
    settings_.inertiaTensor.reset();
    if (world_) world_->bodyChanged(*this);
}

Vec3 RigidBody::velocity() const {
    if (world_) world_->settle();  // a rebuild around a moved centre changes the centre's velocity
    return body_ ? toVec3(body_->getLinearVelocity()) : pendingVelocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
    if (settings_.isKinematic) return;
    if (body_) {
        // Bullet does not integrate a sleeping body, so it is woken before it gets a velocity.
        // This also restarts its rest timer.
        if (settings_.canSleep) body_->activate(true);
        body_->setLinearVelocity(toBt(v));
    } else
        pendingVelocity_ = v;
}

// Needs no settle(): the angular velocity of a rigid body is the same about any point, so a moved
// centre leaves it unchanged.
Vec3 RigidBody::angularVelocity() const { return body_ ? toVec3(body_->getAngularVelocity()) : pendingAngular_; }

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (settings_.isKinematic || settings_.freezeRotation) return;
    if (body_) {
        if (settings_.canSleep) body_->activate(true);
        body_->setAngularVelocity(toBt(w));
    } else
        pendingAngular_ = w;
}

Vec3 RigidBody::worldCenterOfMass() const {
    if (world_) world_->settle();
    if (body_) return toVec3(body_->getCenterOfMassPosition());
    // With no Bullet body the centre is placed from the Transform, without scale. An object at (5,
    // 0, 0) turned 90° about z with its centre at (0, 1, 0) gives (4, 0, 0).
    return transform().position() + transform().rotation() * centerOfMass();
}

Vec3 RigidBody::pointVelocity(const Vec3& worldPoint) const {
    if (world_) world_->settle();
    // Despite its name, the Bullet call takes an offset from the centre of mass in world axes.
    // Both branches compute v + w × r: at rest with w = (0, 0, 2) and r = (3, 0, 0), the point
    // moves at (0, 6, 0).
    if (body_) return toVec3(body_->getVelocityInLocalPoint(toBt(worldPoint) - body_->getCenterOfMassPosition()));
    return pendingVelocity_ + glm::cross(pendingAngular_, worldPoint - worldCenterOfMass());
}

void RigidBody::addForce(const Vec3& force) {
    // A force on a body that is kinematic or not simulated is dropped, not kept for later as a
    // velocity is.
    if (body_ && !settings_.isKinematic) {
        if (settings_.canSleep) body_->activate(true);
        body_->applyCentralForce(toBt(force));
    }
}

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint) {
    // Must come before the lever arm is measured, since a rebuild can move the centre. A force of
    // (0, 10, 0) applied 2 m along x from the centre adds a torque of (0, 0, 20).
    if (world_) world_->settle();
    if (body_ && !settings_.isKinematic && settings_.canSleep) body_->activate(true);
    if (body_ && !settings_.isKinematic)
        body_->applyForce(toBt(force), toBt(worldPoint) - body_->getCenterOfMassPosition());
}

void RigidBody::addTorque(const Vec3& torque) {
    if (body_ && !settings_.isKinematic) {
        if (settings_.canSleep) body_->activate(true);
        body_->applyTorque(toBt(torque));
    }
}

BodyPose RigidBody::displayPose(float alpha) const {
    if (!settings_.interpolate || !body_) return {transform().position(), transform().rotation()};
    // A NaN or infinite alpha shows the newest pose, and values outside 0..1 are clamped so the
    // pose is never extrapolated. With x going from 10 to 12, alpha 0.25 gives 10.5.
    const float a = std::isfinite(alpha) ? glm::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    return {glm::mix(previous_.position, current_.position, a), glm::slerp(previous_.rotation, current_.rotation, a)};
}

RigidBodyState RigidBody::saveState() const {
    return {{transform().position(), transform().rotation()}, velocity(), angularVelocity()};
}

void RigidBody::restoreState(const RigidBodyState& state) {
    // Moving the Transform is a teleport at the next step; the velocities apply at once.
    transform().setPosition(state.pose.position);
    transform().setRotation(state.pose.rotation);
    // A kinematic body follows its Transform, so only the pose is restored.
    if (settings_.isKinematic) return;
    if (body_) {
        body_->setLinearVelocity(toBt(state.velocity));
        // The state may have been saved before the rotation was frozen. Zero is written rather
        // than skipping the call, so a spin the body has now does not survive either.
        body_->setAngularVelocity(settings_.freezeRotation ? btVector3(0, 0, 0) : toBt(state.angularVelocity));
    } else {
        pendingVelocity_ = state.velocity;
        pendingAngular_ = settings_.freezeRotation ? Vec3(0) : state.angularVelocity;
    }
}

void RigidBody::setCanSleep(bool canSleep) {
    if (settings_.canSleep == canSleep) return;
    settings_.canSleep = canSleep;
    if (world_) world_->bodyChanged(*this);
}

void RigidBody::setSleepVelocities(float linear, float angular) {
    settings_.sleepVelocity = linear;
    settings_.sleepAngularVelocity = angular;
    if (world_) world_->bodyChanged(*this);
}

void RigidBody::setContactSpring(float stiffness, float damping) {
    settings_.contactStiffness = stiffness;
    settings_.contactDamping = damping;
    if (world_) world_->bodyChanged(*this);
}

// Only Bullet's full sleep state counts, not a body that merely wants to sleep. Without a Bullet
// body the answer is false.
bool RigidBody::isSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::setContinuousRadius(float metres) {
    // Cleaned here, unlike the other settings: negative, NaN and infinite radii all become 0,
    // which turns the sweep off.
    settings_.continuousRadius = std::isfinite(metres) ? std::max(metres, 0.0f) : 0.0f;
    if (world_) world_->bodyChanged(*this);
}

void RigidBody::setDetectCollisions(bool detect) {
    if (settings_.detectCollisions == detect) return;
    settings_.detectCollisions = detect;
    if (world_) world_->bodyChanged(*this);
}

void RigidBody::onEnable() { runtime().system<engine::PhysicsWorld>().addBody(*this); }
void RigidBody::onDisable() {
    // A body that was never added has no world_, so this does nothing for it.
    if (world_) world_->removeBody(*this);
}

// Returns the first problem found, or an empty string when the settings can be used.
std::string RigidBody::validate() const {
    if (!(settings_.mass > 0)) return "RigidBody.mass must be above 0 kg";
    const Vec3 p = glm::abs(transform().position());
    if (!(std::max({p.x, p.y, p.z}) <= kMaxWorldPosition))
        return "RigidBody: the object's position is more than 1e6 m from the origin";
    if (settings_.centerOfMass) {
        const Vec3 c = glm::abs(*settings_.centerOfMass);
        if (!(std::max({c.x, c.y, c.z}) <= kMaxShapeExtent)) return "RigidBody.centerOfMass must be within 1e5 m";
    }
    // Written as !(x >= 0) rather than x < 0 so that NaN is rejected as well.
    if (!(settings_.drag >= 0) || !(settings_.angularDrag >= 0)) return "RigidBody drag values must be 0 or more";
    if (settings_.inertiaTensor && !glm::all(glm::greaterThanEqual(*settings_.inertiaTensor, Vec3(0))))
        return "RigidBody.inertiaTensor must not be negative";
    if (!(settings_.sleepVelocity >= 0) || !(settings_.sleepAngularVelocity >= 0))
        return "RigidBody sleep velocities must be 0 or more";
    // Infinity passes the >= 0 tests, hence the separate finiteness checks.
    if (!(settings_.contactStiffness >= 0) || !(settings_.contactDamping >= 0) ||
        !std::isfinite(settings_.contactStiffness) || !std::isfinite(settings_.contactDamping))
        return "RigidBody contact stiffness and damping must be finite and 0 or more";
    return {};
}

void RigidBody::reflect(TypeBuilder<RigidBody>& t) {
    using B = RigidBody;
    // Writes go through the setters so that a changed value also reaches the world. Where one
    // setter takes two values, the other is passed back as it stands. Entries made with property()
    // have no setter here.
    t.accessor<float>(
         "mass", [](const B& b) { return b.mass(); }, [](B& b, float v) { b.setMass(v); })
        .accessor<float>(
            "drag", [](const B& b) { return b.drag(); }, [](B& b, float v) { b.setDrag(v); })
        .accessor<float>(
            "angularDrag", [](const B& b) { return b.angularDrag(); }, [](B& b, float v) { b.setAngularDrag(v); })
        .accessor<bool>(
            "useGravity", [](const B& b) { return b.useGravity(); }, [](B& b, bool v) { b.setUseGravity(v); })
        .accessor<bool>(
            "isKinematic", [](const B& b) { return b.isKinematic(); }, [](B& b, bool v) { b.setKinematic(v); })
        .accessor<bool>(
            "interpolate", [](const B& b) { return b.interpolate(); }, [](B& b, bool v) { b.setInterpolate(v); })
        .accessor<bool>(
            "freezeRotation", [](const B& b) { return b.freezeRotation(); },
            [](B& b, bool v) { b.setFreezeRotation(v); })
        .accessor<bool>(
            "canSleep", [](const B& b) { return b.canSleep(); }, [](B& b, bool v) { b.setCanSleep(v); })
        .property("isSleeping", [](const B& b) { return b.isSleeping(); })
        .accessor<float>(
            "sleepVelocity", [](const B& b) { return b.settings().sleepVelocity; },
            [](B& b, float v) { b.setSleepVelocities(v, b.settings().sleepAngularVelocity); })
        .accessor<float>(
            "sleepAngularVelocity", [](const B& b) { return b.settings().sleepAngularVelocity; },
            [](B& b, float v) { b.setSleepVelocities(b.settings().sleepVelocity, v); })
        .accessor<float>(
            "contactStiffness", [](const B& b) { return b.settings().contactStiffness; },
            [](B& b, float v) { b.setContactSpring(v, b.settings().contactDamping); })
        .accessor<float>(
            "contactDamping", [](const B& b) { return b.settings().contactDamping; },
            [](B& b, float v) { b.setContactSpring(b.settings().contactStiffness, v); })
        .accessor<float>(
            "continuousRadius", [](const B& b) { return b.continuousRadius(); },
            [](B& b, float v) { b.setContinuousRadius(v); })
        .accessor<bool>(
            "detectCollisions", [](const B& b) { return b.detectCollisions(); },
            [](B& b, bool v) { b.setDetectCollisions(v); })
        // null: worked out from the colliders.
        .accessor<std::optional<Vec3>>(
            "centerOfMass", [](const B& b) { return b.settings().centerOfMass; },
            [](B& b, const std::optional<Vec3>& v) { v ? b.setCenterOfMass(*v) : b.resetCenterOfMass(); })
        .accessor<std::optional<Vec3>>(
            "inertiaTensor", [](const B& b) { return b.settings().inertiaTensor; },
            [](B& b, const std::optional<Vec3>& v) { v ? b.setInertiaTensor(*v) : b.resetInertiaTensor(); })
        .property("velocity", [](const B& b) { return b.velocity(); })
        .property("angularVelocity", [](const B& b) { return b.angularVelocity(); })
        .property("worldCenterOfMass", [](const B& b) { return b.worldCenterOfMass(); });
}

}  // namespace engine
