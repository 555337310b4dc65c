/*
 * Restores the stored bike camera at the start of a ride and saves the active one when it changes.
 * onUpdate only forwards the key, while onLateUpdate looks at which camera is really on, so a
 * switch made by the screen button is stored too.
 */
#include "Scripts/CameraChoice.h"

#include "Scripts/CameraSwitch.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "engine/store/Store.h"

void CameraChoice::reflect(engine::TypeBuilder<CameraChoice>& t) { t.field("key", &CameraChoice::key); }

BikeController* CameraChoice::bike() { return bike_.of(&object()); }

namespace {

int activeCamera(const BikeController& b) {
    for (size_t i = 0; i < b.Cameras.size(); ++i)
        if (const engine::SceneObject* c = b.Cameras[i].get(); c && c->activeSelf()) return static_cast<int>(i);
    return -1;
}

} // namespace

void CameraChoice::onStart() {
    BikeController* b = bike();
    const int stored = StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::BikeCamera);
    // An unusable index leaves the cameras as the scene set them.
    if (!b || stored < 0 || stored >= static_cast<int>(b->Cameras.size()) || !b->Cameras[static_cast<size_t>(stored)]) return;
    for (const auto& cam : b->Cameras)
        if (cam) cam->setActive(false);
    b->Cameras[static_cast<size_t>(stored)]->setActive(true);
    // Noted here so that onLateUpdate does not take the restored camera for a change and write it
    // back.
    shown_ = stored;
    // The counter names the camera to show next: a stored 0 gives 1 and a stored 1 gives 0, the
    // same step setcCameras takes.
    if (CameraSwitch* s = object().getComponent<CameraSwitch>()) s->counter = stored == 1 ? 0 : stored + 1;
}

void CameraChoice::onUpdate() {
    if (!runtime().system<engine::Input>().getKeyDown(key)) return;
    if (CameraSwitch* s = object().getComponent<CameraSwitch>()) s->setcCameras();
}

void CameraChoice::onLateUpdate() {
    const BikeController* b = bike();
    if (!b) return;
    const int now = activeCamera(*b);
    if (now == shown_) return;
    shown_ = now;
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::BikeCamera, now);
}
