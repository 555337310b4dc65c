#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"
#include "engine/math/Angles.h"

#include <algorithm>

namespace engine {

Vec3 Transform::localEulerAngles() const { return engine::eulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const Vec3& deg) { localRotation_ = euler(deg); }

Mat4 Transform::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->transform().localToWorld() * local : local;
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transform().transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->transform().rotation() * localRotation_) : localRotation_;
}

Vec3 Transform::eulerAngles() const { return engine::eulerAngles(rotation()); }

Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->transform().lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const Vec3& world) {
    localPosition_ = parent_ ? parent_->transform().inverseTransformPoint(world) : world;
}

void Transform::setRotation(const Quat& world) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->transform().rotation()) * world)
                             : glm::normalize(world);
}

void Transform::setEulerAngles(const Vec3& deg) { setRotation(euler(deg)); }

Vec3 Transform::forward() const { return rotation() * kForward; }
Vec3 Transform::up() const { return rotation() * kUp; }
Vec3 Transform::right() const { return rotation() * kRight; }

Vec3 Transform::transformPoint(const Vec3& local) const {
    const Vec3 p = localRotation_ * (local * localScale_) + localPosition_;
    return parent_ ? parent_->transform().transformPoint(p) : p;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    const Vec3 inParent = parent_ ? parent_->transform().inverseTransformPoint(world) : world;
    const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
            safeDiv(unrotated.z, localScale_.z)};
}

Vec3 Transform::transformDirection(const Vec3& local) const { return rotation() * local; }

void Transform::rotateSelf(const Vec3& deg) { localRotation_ = glm::normalize(localRotation_ * euler(deg)); }

void Transform::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->transform().parent_)
        if (p == owner_) return;  // would make a cycle
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const bool wasActive = owner_->activeInHierarchy();
    if (parent_) parent_->transform().detachChild(owner_);
    parent_ = parent;
    if (parent_) parent_->transform().children_.push_back(owner_);
    if (keepWorldPose) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
    const bool nowActive = owner_->activeInHierarchy();
    if (wasActive != nowActive) owner_->propagateActivation(nowActive);
}

void Transform::detachChild(SceneObject* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

SceneObject* Transform::find(std::string_view path) const {
    const SceneObject* at = owner_;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        SceneObject* next = nullptr;
        for (SceneObject* ch : at->transform().children_)
            if (ch->name == part && !ch->destroyQueued()) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(at);
}

bool Transform::isChildOf(const SceneObject& ancestor) const {
    for (SceneObject* p = parent_; p; p = p->transform().parent_)
        if (p == &ancestor) return true;
    return false;
}

} // namespace engine
