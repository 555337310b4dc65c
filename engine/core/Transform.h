#pragma once
// Position, rotation and scale of a scene object relative to its parent, and its world pose.
// The world pose is worked out once and kept until this transform or one of its ancestors
// changes: every change bumps the stamp of the transform and of its whole subtree, so code that
// keeps something derived from a pose (the physics world's colliders) sees at a glance whether it
// is still good. A subtree whose stamps all moved and that nobody has read since is not walked
// again by the next change above it: a stamp that moved once already tells of it.
#include "engine/math/Types.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

class Transform;

// Counts the changes of every transform it is attached to (and of their subtrees) and lists the
// transforms that changed, each once: lets a system look at only the few of many still objects
// that moved.
struct TransformWatch {
    uint64_t changes = 0;
    // Where set, every change counted here is also counted there (one total for a group of
    // watches, so the group's owner sees at once that none of them moved).
    uint64_t* total = nullptr;
    // Where set, the first change while not `noted` puts `node` in that list: the owner of many
    // watches finds the few that changed without a look at each.
    std::vector<uint32_t>* changedNodes = nullptr;
    uint32_t node = 0;
    bool noted = false;
    void count() {
        ++changes;
        if (total) ++*total;
        if (changedNodes && !noted) note();
    }
    // Moves the transforms changed since the last call into `out` (emptied first), in the order
    // of their first change, and starts a new list; keeps both buffers.
    void takeChanged(std::vector<Transform*>& out);

private:
    friend class Transform;
    void note();
    std::vector<Transform*> changed_;  // null where a transform left the list
};

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Local pose, relative to the parent.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    // As setLocalRotation then setLocalPosition, with one change for the subtree (an animated
    // skeleton writes every bone each frame).
    void setLocalPose(const Vec3& p, const Quat& q);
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
    // Both at once, as setPosition then setRotation, with one change for the subtree.
    void setPose(const Vec3& worldPosition, const Quat& worldRotation);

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

    // Changes whenever the world pose, scale or parent of this transform may have changed.
    uint64_t stamp() const {
        noteRead();
        return stamp_;
    }
    // As the stamp, except when only this transform's own rotation turned: while it holds, the
    // world position and scale are as they were (a spinning coin keeps its place).
    uint64_t placeStamp() const {
        noteRead();
        return placeStamp_;
    }
    // Counts this transform's changes (and its ancestors') into `watch`; one watch per transform.
    // A transform newly given a watch is listed as changed.
    void setWatch(std::shared_ptr<TransformWatch> watch);
    // With false, turns of this transform's own rotation are not told to its watch (the stamp
    // still moves): for a watcher that reads those turns from the stamp when it needs them.
    // Changes of place or scale, and anything an ancestor does, are still told.
    void setWatchTurns(bool watch) { watchTurns_ = watch; }

private:
    friend class SceneObject;
    friend class Runtime;
    friend struct TransformWatch;
    void detachChild(SceneObject* child);
    // This transform and its subtree have a new world pose.
    void touch();
    // Only this transform's own rotation changed (its subtree moves as a whole).
    void touchTurn();
    // The stamp moves, the watch is told (when `tellWatch`), the subtree moves.
    void changed(bool tellWatch);
    // Whatever reads this transform's stamps or world pose: it and its ancestors are read.
    void noteRead() const {
        if (unread_) markRead();
    }
    void markRead() const;
    void checkUnread() const;
    void tellWatchOfChange();
    void listInWatch();
    void unlistFromWatch();

    SceneObject* owner_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint64_t stamp_ = 1;
    uint64_t placeStamp_ = 1;
    std::shared_ptr<TransformWatch> watch_;
    bool listed_ = false;  // in watch_'s list of changed transforms, at listedAt_
    bool watchTurns_ = true;
    uint32_t listedAt_ = 0;
    // The stamps of this transform and of its whole subtree moved and none was read since, and
    // none of them has a watch (which counts every change): a change above need not walk it.
    mutable bool unread_ = false;
    // The world pose as worked out at the stamps `*At_` (0: not yet).
    mutable uint64_t positionAt_ = 0, rotationAt_ = 0, scaleAt_ = 0;
    mutable Vec3 position_{0};
    mutable Quat rotation_{1, 0, 0, 0};
    mutable Vec3 lossyScale_{1};
};

}  // namespace engine
