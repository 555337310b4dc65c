/*
 * Once a frame onLateUpdate takes the target from findTarget, reads its pose from the physics body
 * or else from its transform, and casts one ray down. The hit distance decides the fade; the hit
 * point, its normal and the target's yaw then place the patch. With no hit the fade is 0 and the
 * method returns early, so an unfilled hit is not used for placing.
 */
#include "Scripts/ContactShadow.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"

#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

void ContactShadow::reflect(engine::TypeBuilder<ContactShadow>& t) {
    t.field("targetTag", &ContactShadow::targetTag)
        .field("length", &ContactShadow::length)
        .field("width", &ContactShadow::width)
        .field("lift", &ContactShadow::lift)
        .field("fadeHeight", &ContactShadow::fadeHeight)
        .field("opacity", &ContactShadow::opacity);
}

// The negated comparisons also refuse NaN, which `<= 0` would let through. fadeHeight must be
// positive because onLateUpdate divides by it.
std::string ContactShadow::validate() const {
    if (!(length > 0) || !(width > 0)) return "length, width: expected positive metres";
    if (!(fadeHeight > 0)) return "fadeHeight: expected positive metres";
    if (!(opacity >= 0 && opacity <= 1)) return "opacity: expected 0..1";
    return {};
}

// The kept target is checked again on each call, since it may have been retagged, switched off or
// queued for destruction; the search then replaces it, or clears it when nothing is found.
const engine::SceneObject* ContactShadow::findTarget() {
    if (const engine::SceneObject* t = target_.get())
        if (!t->destroyQueued() && t->tag == targetTag && t->activeInHierarchy()) return t;
    engine::SceneObject* found = runtime().findWithTag(targetTag);
    target_ = found ? engine::Ref<engine::SceneObject>(found, found->lifeToken()) : engine::Ref<engine::SceneObject>();
    return found;
}

void ContactShadow::onLateUpdate() {
    engine::MeshRenderer* patch = object().getComponent<engine::MeshRenderer>();
    if (!patch) return;
    engine::Runtime& rt = runtime();
    const engine::SceneObject* target = findTarget();
    engine::RaycastHit hit;
    const engine::RigidBody* body = target ? rt.system<engine::PhysicsWorld>().bodyOf(*target) : nullptr;
    // Where the bike is drawn this frame (its body's pose between the last two steps), so the
    // patch does not trail it at high frame rates.
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
    if (body) {
        const engine::BodyPose pose = body->displayPose(rt.system<engine::PhysicsWorld>().interpolationAlpha());
        position = pose.position;
        rotation = pose.rotation;
    } else if (target) {
        position = target->transform().position();
        rotation = target->transform().rotation();
    }
    const bool grounded =
        target && rt.system<engine::PhysicsWorld>().raycast(position + engine::Vec3(0, 0.5f, 0), engine::Vec3(0, -1, 0),
                                                            fadeHeight + 0.5f, hit, body);
    // Takes off the half metre by which the ray starts above the origin. With the default values a
    // hit at 1.3 m means a height of 0.8 m, a fade of 0.5 and an alpha of 0.45.
    const float height = grounded ? hit.distance - 0.5f : fadeHeight;
    const float fade = std::clamp(1 - height / fadeHeight, 0.0f, 1.0f);
    patch->setEnabled(fade > 0);
    if (!patch->enabled()) return;
    // Heading only: the patch lies flat on what it hit, whatever the bike's lean or pitch.
    engine::Vec3 forward = rotation * engine::Vec3(0, 0, 1);
    forward.y = 0;
    // When the target points almost straight up or down, its flattened forward is too short to
    // give a direction, so the yaw falls back to 0.
    const float yaw = glm::length(forward) > 1e-4f ? std::atan2(forward.x, forward.z) : 0;
    const engine::Quat heading = glm::angleAxis(yaw, engine::Vec3(0, 1, 0));
    const engine::Quat tilt = glm::rotation(engine::Vec3(0, 1, 0), glm::normalize(hit.normal));
    transform().setPosition(hit.point + hit.normal * lift);
    // The heading turns the patch about the vertical first and the tilt then lays it on the slope;
    // in the other order the tilt itself would swing round with the heading.
    transform().setRotation(tilt * heading);
    transform().setLocalScale(engine::Vec3(width, 1, length));
    engine::Color c = patch->color();
    c.a = std::min(opacity * fade, 0.99f);  // below 1: drawn blended, over the ground
    patch->setColor(c);
}
