#pragma once
// Base of the collision shapes. A collider moves with the nearest RigidBody on its object or an
// ancestor (it becomes part of that body's compound shape); without one it is static. Triggers
// take part in no contact and are skipped by ray casts; they report overlaps through
// onTriggerEnter / onTriggerStay / onTriggerExit (see PhysicsWorld.h). The object's scale applies
// to the shape and to `center`.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class btCollisionObject;
class btCollisionShape;
struct btDbvtNode;
class btStridingMeshInterface;

namespace engine {

class PhysicsWorld;
class RigidBody;

// How much a shape weighs in its body: the body's mass is shared out by volume.
struct ShapeMass {
    float volume = 0;     // m³; 0 for shapes that carry no mass (triangle meshes)
    Vec3 unitInertia{0};  // kg·m² per kg of the shape, about its centre, in its own axes
};

// A Bullet shape and, for triangle meshes, the triangles it points into.
struct ColliderShape {
    ColliderShape();
    ~ColliderShape();
    ColliderShape(ColliderShape&&) noexcept;
    ColliderShape& operator=(ColliderShape&&) noexcept;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    const Vec3& center() const { return center_; }  // m, shape centre in the object's local space
    void setCenter(const Vec3& center);
    // Contact material against other colliders; Bullet multiplies the two sides' values. A body
    // with several colliders uses its first collider's material.
    float friction() const { return friction_; }  // Coulomb coefficient, >= 0
    void setFriction(float friction);
    float bounciness() const { return bounciness_; }  // restitution 0..1
    void setBounciness(float bounciness);
    // Resistance to rolling and to spinning on the spot (Bullet's rolling friction, a length in
    // m); round shapes need it to stop rolling.
    float rollingFriction() const { return rollingFriction_; }
    void setRollingFriction(float rolling);

    // The body this collider moves with, or null for a static collider.
    RigidBody* attachedRigidBody() const { return body_; }
    // Enabled and part of the physics world.
    bool inWorld() const { return world_ != nullptr; }
    // A collider's tag is its object's.
    const std::string& tag() const;
    bool compareTag(std::string_view tag) const { return this->tag() == tag; }

    void onEnable() override;
    void onDisable() override;
    // Refuses shapes, offsets, positions and scales outside the ranges of PhysicsLimits.h.
    std::string validate() const override;

    // The fields every collider type shares, for each type's reflect().
    template <class T>
    static void reflectCommon(TypeBuilder<T>& t) {
        t.template accessor<bool>(
             "isTrigger", [](const T& c) { return c.isTrigger(); }, [](T& c, bool v) { c.setTrigger(v); })
            .template accessor<Vec3>(
                "center", [](const T& c) { return c.center(); }, [](T& c, const Vec3& v) { c.setCenter(v); })
            .template accessor<float>(
                "friction", [](const T& c) { return c.friction(); }, [](T& c, float v) { c.setFriction(v); })
            .template accessor<float>(
                "bounciness", [](const T& c) { return c.bounciness(); }, [](T& c, float v) { c.setBounciness(v); })
            .template accessor<float>(
                "rollingFriction", [](const T& c) { return c.rollingFriction(); },
                [](T& c, float v) { c.setRollingFriction(v); });
    }

protected:
    // A setting of the shape changed: rebuild it if the collider is in the world.
    void changed();

private:
    friend class PhysicsWorld;

    // The shape for an object whose lossy scale is `scale`.
    virtual ColliderShape makeShape(const Vec3& scale) const = 0;
    virtual ShapeMass massOf(const Vec3& scale) const = 0;
    // m, the largest radius, size or vertex offset of the shape before scaling.
    virtual float extent() const = 0;

    bool isTrigger_ = false;
    Vec3 center_{0};
    float friction_ = 0.6f;
    float bounciness_ = 0;
    float rollingFriction_ = 0;

    // Kept by the world while the collider is enabled.
    PhysicsWorld* world_ = nullptr;
    uint64_t id_ = 0;  // registration order, for stable event order
    RigidBody* body_ = nullptr;
    int childIndex_ = -1;  // in the body's compound shape
    ColliderShape shape_;
    std::unique_ptr<btCollisionObject> object_;  // own object: static colliders and triggers
    btDbvtNode* stillLeaf_ = nullptr;            // a still trigger's object lives in the world's tree of them
    // What the shape was built from: placement relative to the body's object (or the world).
    Vec3 placedPosition_{0};
    Quat placedRotation_{1, 0, 0, 0};
    Vec3 placedScale_{1};
    bool shapeStale_ = true;
    uint64_t order_ = 0;             // place in the world's list of colliders
    uint64_t syncedStamp_ = 0;       // the object's Transform stamp when last checked (0: check)
    uint64_t syncedPlaceStamp_ = 0;  // and its place stamp when last placed
    bool stillListed_ = false;       // in the world's still colliders by Transform
    // A still sphere trigger that turned about its centre since its object was placed: the
    // object takes the turn when something comes near (nothing else sees it).
    bool turnPending_ = false;
    bool turnsInPlace_ = false;  // as of its last placement (PhysicsWorld::turnsInPlace)
    // Its Transform's own turns are not listed in the world's watch: applyTurn reads them from
    // the stamp (PhysicsWorld::watchTurnsOf).
    bool turnsUnwatched_ = false;
};

}  // namespace engine
