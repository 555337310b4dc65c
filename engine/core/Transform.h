#pragma once
// Position, rotation and scale of a scene object relative to its parent, and its world pose.
#include "engine/math/Types.h"

#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    // Local pose, relative to the parent.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); }
    void setLocalScale(const Vec3& s) { localScale_ = s; }
    // Local Euler angles (pitch, yaw, roll) in degrees, each read back in [0, 360).
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& deg);

    // World pose.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    void setEulerAngles(const Vec3& deg);

    Vec3 forward() const;
    Vec3 up() const;
    Vec3 right() const;

    Mat4 localToWorld() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const;
    // Turn by Euler angles about the object's own axes.
    void rotateSelf(const Vec3& deg);

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    size_t childCount() const { return children_.size(); }
    SceneObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<SceneObject*>& children() const { return children_; }
    // Finds a descendant by a path of child names ("Hips/Spine"), inactive ones included.
    SceneObject* find(std::string_view path) const;
    bool isChildOf(const SceneObject& ancestor) const;
    SceneObject& owner() const { return *owner_; }

private:
    friend class SceneObject;
    friend class Runtime;
    void detachChild(SceneObject* child);

    SceneObject* owner_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
};

} // namespace engine
