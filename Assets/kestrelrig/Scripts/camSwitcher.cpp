#include "kestrelrig/Scripts/camSwitcher.h"

#include "Scripts/GameConstant.h"
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/physics/RigidBody.h"

void camSwitcher::reflect(engine::TypeBuilder<camSwitcher>& t) {
    t.field("backCamera", &camSwitcher::backCamera)
        .field("aroundCamera", &camSwitcher::aroundCamera)
        .field("cameraTarget", &camSwitcher::cameraTarget)
        .field("currentCamera", &camSwitcher::currentCamera)
        .field("dist", &camSwitcher::dist)
        .field("height", &camSwitcher::height)
        .field("currentTargetAngle", &camSwitcher::currentTargetAngle)
        .field("ctrlHub", &camSwitcher::ctrlHub)
        .field("outsideControls", &camSwitcher::outsideControls);
}

engine::SceneObject* camSwitcher::target() const {
    const int i = GameConstant::of(*this).Bikeselection;
    if (i < 0 || i >= static_cast<int>(cameraTarget.size())) return nullptr;
    return cameraTarget[static_cast<size_t>(i)].get();
}

void camSwitcher::onStart() {
    ctrlHub = find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    if (backCamera) backCamera->setEnabled(true);
    if (aroundCamera) aroundCamera->setEnabled(false);
    currentCamera = backCamera;
    if (auto* body = object().getComponent<engine::RigidBody>()) body->setFreezeRotation(true);
    if (engine::SceneObject* t = target()) currentTargetAngle = t->transform().eulerAngles().z;
}

void camSwitcher::onLateUpdate() {
    engine::Camera* back = backCamera.get();
    if (!back) return;
    back->setEnabled(true);
    back->object().setActive(true);
    if (engine::Camera* around = aroundCamera.get()) {
        around->setEnabled(false);
        around->object().setActive(false);
    }
    currentCamera = backCamera;

    const float dt = time().deltaTime();
    const float throttle = outsideControls ? outsideControls->Vertical : 0.0f;
    float fov = back->fieldOfView + throttle * kFovThrottleRate * dt;
    if (fov > kFovMax) fov = kFovMax;
    if (fov < kFovMin) fov = kFovMin;
    if (fov < kFovRest) fov += kFovReturnRate * dt;
    if (fov > kFovRest) fov -= kFovReturnRate * dt;
    back->fieldOfView = fov;

    const engine::SceneObject* t = target();
    if (!t) return;
    const engine::Transform& tt = t->transform();
    const engine::Vec3 targetAngles = tt.eulerAngles();
    const float wantedYaw = targetAngles.y;
    const float wantedHeight = tt.position().y + height;
    engine::Transform& cam = back->transform();
    float yaw = cam.eulerAngles().y;
    float camY = cam.position().y;

    yaw += engine::deltaAngle(yaw, wantedYaw) * engine::clamp01(kYawDamping * dt);
    camY += (wantedHeight - camY) * engine::clamp01(kHeightDamping * dt);

    engine::Vec3 pos = tt.position() - (engine::angleAxis(yaw, engine::kUp) * engine::kForward) * dist;
    pos.y = camY;
    cam.setPosition(pos);

    // A tenth of the target's lean; exactly upright (or upside down) keeps the last roll.
    const float z = targetAngles.z;
    if (z > 0 && z < 180)
        currentTargetAngle = z / 10;
    else if (z > 180)
        currentTargetAngle = -(360 - z) / 10;
    cam.setRotation(engine::euler(height * 10, yaw, currentTargetAngle));
}
