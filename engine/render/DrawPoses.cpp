/*
 * Computes object-to-world matrices for drawing and caches them by object until the next begin,
 * which must run first in each frame or old poses are returned.
 */
#include "engine/render/DrawPoses.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

void DrawPoses::begin(float alpha) {
    alpha_ = alpha;
    cache_.clear();
}

Mat4 DrawPoses::of(SceneObject& object) {
    auto it = cache_.find(&object);
    if (it != cache_.end()) return it->second;
    const Transform& t = object.transform();
    Mat4 m;
    const RigidBody* body = object.getComponent<RigidBody>();
    if (body && body->isSimulated() && body->interpolate() && body->isActiveAndEnabled()) {
        // The displayed pose is already in world space, so the parents are skipped and only their
        // scale enters, through lossyScale.
        const BodyPose pose = body->displayPose(alpha_);
        m = glm::translate(Mat4(1), pose.position) * glm::mat4_cast(pose.rotation) *
            glm::scale(Mat4(1), t.lossyScale());
    } else {
        const Mat4 local = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                           glm::scale(Mat4(1), t.localScale());
        // Recursing through of() instead of reading the world transform lets children follow an
        // interpolated parent.
        m = t.parent() ? of(*t.parent()) * local : local;
    }
    cache_.emplace(&object, m);
    return m;
}

}  // namespace engine
