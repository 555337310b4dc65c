/*
 * Moves the ride's back camera on each late update, in one of two ways depending on whether the
 * selected bike has crashed. The field of view is worked out first, so it follows the throttle
 * even during a crash or with no target. While riding, yaw and height are damped from the camera's
 * own transform, which carries that state between frames. The first crashed frame stores a heading
 * and a distance, and the crash framing works from them until the crashed flag clears.
 */
#include "kestrelrig/Scripts/camSwitcher.h"

#include <algorithm>

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/physics/RigidBody.h"
#include "kestrelrig/Scripts/BikeController.h"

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

// Null for a selection outside the list; the late update then leaves the camera where it is.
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
    // Throttle adds up to 20 degrees per second and the return takes back 10, so from 60 full
    // throttle gains a net 10 per second and half throttle holds still. The clamp comes before the
    // return: at 85 with full throttle, a 0.02 s frame ends at 84.8.
    float fov = back->fieldOfView + throttle * kFovThrottleRate * dt;
    if (fov > kFovMax) fov = kFovMax;
    if (fov < kFovMin) fov = kFovMin;
    if (fov < kFovRest) fov += kFovReturnRate * dt;
    if (fov > kFovRest) fov -= kFovReturnRate * dt;
    back->fieldOfView = fov;

    const engine::SceneObject* t = target();
    if (!t) return;
    const engine::Transform& tt = t->transform();
    if (selectedBikeCrashed()) {
        // Taken on the first crashed frame alone; storing dist again later would undo the backing
        // off that frameCrash builds up in crashBack_.
        if (!framingCrash_) {
            framingCrash_ = true;
            crashYaw_ = back->transform().eulerAngles().y;
            crashBack_ = dist;
        }
        frameCrash(back->transform(), tt, dt);
        return;
    }
    framingCrash_ = false;
    const engine::Vec3 targetAngles = tt.eulerAngles();
    const float wantedYaw = targetAngles.y;
    const float wantedHeight = tt.position().y + height;
    engine::Transform& cam = back->transform();
    float yaw = cam.eulerAngles().y;
    float camY = cam.position().y;

    // A 0.02 s frame closes 6% of the yaw gap and 4% of the height gap. The clamp stops a frame
    // longer than a third of a second from overshooting the wanted yaw.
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
    // A bike on its side or upside down would tip the horizon 9 to 18 degrees.
    currentTargetAngle = std::clamp(currentTargetAngle, -kRollMax, kRollMax);
    cam.setRotation(engine::euler(height * 10, yaw, currentTargetAngle));
}

bool camSwitcher::selectedBikeCrashed() const {
    const GameManager* gm = GameManager::instance(*this);
    const int i = GameConstant::of(*this).Bikeselection;
    if (!gm || i < 0 || i >= static_cast<int>(gm->Player.size())) return false;
    const BikeController* c = bike_.of(gm->Player[static_cast<size_t>(i)].get());
    return c && c->crashed;
}

// Far enough back that both fit: each is at most half their spread from the middle, which the
// distance keeps within about 23 degrees of the view's centre.
void camSwitcher::frameCrash(engine::Transform& cam, const engine::Transform& bike, float dt) {
    // Without a ragdoll the rider counts as being at the bike, so the spread is 0 and the camera
    // settles dist + 2 behind it.
    engine::Vec3 rider = bike.position();
    if (const engine::SceneObject* doll = find("char_ragDoll(Clone)"))
        if (const engine::SceneObject* hips = doll->transform().find("root/Hips")) rider = hips->transform().position();
    const engine::Vec3 middle = (bike.position() + rider) * 0.5f;
    const float spread = glm::distance(bike.position(), rider);
    const float wanted = dist + 2 + 1.2f * spread;
    // Backing off is damped, closing in never lags: the two must never leave the view.
    crashBack_ = wanted > crashBack_ ? crashBack_ + (wanted - crashBack_) * engine::clamp01(4 * dt) : wanted;
    // This floor overrides the damping when the rider is flung fast: with dist 3, a spread of 5
    // and a 0.02 s frame, the damped step from 3 reaches 3.64 and is lifted to 9 at once.
    crashBack_ = std::max(crashBack_, dist + 1.2f * spread);
    engine::Vec3 pos = middle - (engine::angleAxis(crashYaw_, engine::kUp) * engine::kForward) * crashBack_;
    const float wantedY = middle.y + height + 0.4f * crashBack_;
    pos.y = cam.position().y + (wantedY - cam.position().y) * engine::clamp01(kHeightDamping * dt);
    cam.setPosition(pos);
    // Aimed from the position just set, so the middle stays centred while the damped height is
    // still catching up.
    cam.setRotation(engine::lookRotation(middle - pos));
}
