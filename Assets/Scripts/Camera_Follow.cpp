/*
 * Sets the position to the target's plus the offset on each update; without a target the object
 * stays put.
 */
#include "Scripts/Camera_Follow.h"

#include "engine/core/SceneObject.h"

void Camera_Follow::reflect(engine::TypeBuilder<Camera_Follow>& t) {
    t.field("target", &Camera_Follow::target).field("offset", &Camera_Follow::offset);
}

void Camera_Follow::onUpdate() {
    if (const engine::SceneObject* t = target.get()) transform().setPosition(t->transform().position() + offset);
}
