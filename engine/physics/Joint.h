#pragma once
// Base of the joints between two bodies. A joint sits on an object with a RigidBody and ties it
// to `connectedBody` (or to the world when that is empty) at `anchor`, a point in the object's
// local space; `axis` (local too) is the joint's main axis. Where the anchor lies on the other
// body is taken from the two objects' poses when the joint is enabled, so a template's own
// arrangement is the joint's rest pose. The bodies joined do not collide with each other unless
// `enableCollision` is set.
//
// The world builds the Bullet constraint in the first step in which both bodies are simulated,
// and builds it again when a body is rebuilt around a new centre of mass or restored.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/math/Types.h"
#include "engine/physics/RigidBody.h"

#include <memory>

class btRigidBody;
class btTypedConstraint;

namespace engine {

class PhysicsWorld;

struct JointFrame {
    Vec3 position{0};           // m, in an object's local space
    Quat rotation{1, 0, 0, 0};  // the joint's axes in that space
};

// What restoreState() needs: where the joint holds on the other body.
struct JointState {
    JointFrame connectedFrame;
};

class Joint : public Component {
public:
    Joint();
    ~Joint() override;

    Ref<RigidBody> connectedBody;  // empty: the world
    Vec3 anchor{0};                // m, own object's local space
    Vec3 axis{1, 0, 0};            // own object's local space
    bool enableCollision = false;
    // > 0: the solver works this joint this many times a step instead of the world's count; a
    // chain of light bodies held against the ground needs more to stay together.
    int solverIterations = 0;

    JointState saveState() const { return {connectedFrame_}; }
    void restoreState(const JointState& state);
    // The constraint exists in the world now.
    bool isBuilt() const { return constraint_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    std::string validate() const override;

    template <class T>
    static void reflectCommon(TypeBuilder<T>& t) {
        t.field("connectedBody", &T::connectedBody)
            .field("anchor", &T::anchor)
            .field("axis", &T::axis)
            .field("enableCollision", &T::enableCollision)
            .field("solverIterations", &T::solverIterations);
    }

protected:
    // The Bullet constraint between `own` and `other` with the joint frames in their centre of
    // mass spaces; `other` is the world's fixed body when there is no connected body.
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& own, btRigidBody& other,
                                                              const JointFrame& ownFrame,
                                                              const JointFrame& otherFrame) const = 0;
    // True when `axis` is the frame's z (hinges), false when it is x (twist axes).
    virtual bool axisAlongZ() const = 0;
    // Forces of the joint's own (springs) before each step.
    virtual void beforeStep(float /*dt*/) {}
    btTypedConstraint* constraint() const { return constraint_.get(); }
    // The frame's axes with x along `axis` (twist axis) or z along it (hinge axis).
    Quat frameRotation(bool zAlongAxis) const;

private:
    friend class PhysicsWorld;
    RigidBody* ownBody() const;
    JointFrame ownFrame() const;

    PhysicsWorld* world_ = nullptr;
    JointFrame connectedFrame_;  // on the connected body's object (or the world)
    std::unique_ptr<btTypedConstraint> constraint_;
    btRigidBody* builtOwn_ = nullptr;  // what the constraint was built on
    btRigidBody* builtOther_ = nullptr;
    Vec3 builtOwnCenter_{0}, builtOtherCenter_{0};
};

}  // namespace engine
