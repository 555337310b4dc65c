/*
 * Turns drag input into an orbit around a target. Each late update adds the touch field's drag to
 * two turning velocities, adds those to yaw and pitch, places the camera from the resulting
 * rotation and then damps the velocities. onStart takes both angles from the transform, so the
 * orbit begins in the direction the camera already faces.
 */
#include "Scripts/OrbitMovement.h"

#include "Scripts/FixedTouchField.h"
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/physics/RigidBody.h"

#include <algorithm>

engine::Ref<OrbitMovement> OrbitMovement::instance;

void OrbitMovement::reflect(engine::TypeBuilder<OrbitMovement>& t) {
    t.field("target", &OrbitMovement::target)
        .field("distance", &OrbitMovement::distance)
        .field("xSpeed", &OrbitMovement::xSpeed)
        .field("ySpeed", &OrbitMovement::ySpeed)
        .field("yMinLimit", &OrbitMovement::yMinLimit)
        .field("yMaxLimit", &OrbitMovement::yMaxLimit)
        .field("smoothTime", &OrbitMovement::smoothTime)
        .field("rotationYAxis", &OrbitMovement::rotationYAxis)
        .field("rotationXAxis", &OrbitMovement::rotationXAxis)
        .field("velocityX", &OrbitMovement::velocityX)
        .field("velocityY", &OrbitMovement::velocityY)
        .field("xpos", &OrbitMovement::xpos)
        .field("ypos", &OrbitMovement::ypos)
        .property("GetX", [](const OrbitMovement& o) { return o.GetX(); });
}

void OrbitMovement::onEnable() { instance = this; }

void OrbitMovement::onStart() {
    const engine::Vec3 e = transform().eulerAngles();
    rotationYAxis = e.y;
    // Angles read back in [0, 360): a camera tilted up reads just below 360 and would otherwise
    // be clamped to the highest pitch (looking steeply down) on the first frame.
    rotationXAxis = e.x > 180 ? e.x - 360 : e.x;
    // onLateUpdate sets the rotation itself, so physics must not turn the body as well.
    if (auto* body = object().getComponent<engine::RigidBody>()) body->setFreezeRotation(true);
}

// At most one turn is folded: with limits -20..80, 370 becomes 10 and stays, while 800 becomes 440
// and ends at 80.
float OrbitMovement::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::min(std::max(angle, min), max);  // no UB when an editor swaps the limits
}

void OrbitMovement::onLateUpdate() {
    const engine::SceneObject* centre = target.get();
    if (!centre) return;
    if (const FixedTouchField* touch = FixedTouchField::instance.get()) {
        // At the default gain one pixel of drag adds 120 * 0.02 = 2.4 degrees per frame to the
        // velocity.
        velocityX += xSpeed * touch->TouchDist.x * kDragScale;
        velocityY += ySpeed * touch->TouchDist.y * kDragScale;
    }
    rotationYAxis += velocityX;
    rotationXAxis = ClampAngle(rotationXAxis - velocityY, yMinLimit, yMaxLimit);
    const engine::Quat r = engine::euler(rotationXAxis, rotationYAxis, 0);
    transform().setRotation(r);
    // The offset is rotated before the centre is added, so xpos and ypos shift the camera along
    // its own axes.
    transform().setPosition(r * engine::Vec3(xpos, ypos, -distance) + centre->transform().position());
    // A frame of 0.02 s with smoothTime 2 keeps 0.96 of the velocity; the clamp stops a long frame
    // from making the factor negative and reversing the turn.
    const float keep = 1 - engine::clamp01(time().deltaTime() * smoothTime);
    velocityX *= keep;
    velocityY *= keep;
}
