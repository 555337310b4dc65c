#include "Scripts/CameraSwitch.h"

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <string>

void CameraSwitch::reflect(engine::TypeBuilder<CameraSwitch>& t) {
    t.field("counter", &CameraSwitch::counter).method("setcCameras", &CameraSwitch::setcCameras);
}

namespace {

BikeController* selectedBike() {
    const GameManager* gm = GameManager::instance.get();
    const int i = GameConstant::Bikeselection;
    if (!gm || i < 0 || i >= static_cast<int>(gm->Player.size())) return nullptr;
    engine::SceneObject* bike = gm->Player[static_cast<size_t>(i)].get();
    return bike ? bike->getComponent<BikeController>() : nullptr;
}

// Deactivates all of the bike's cameras, then activates camera `index` if the bike has it.
bool show(BikeController& bike, int index) {
    for (const auto& cam : bike.Cameras)
        if (cam) cam->setActive(false);
    // A bike with a single camera keeps it off for the second call instead of indexing past it.
    if (index < 0 || index >= static_cast<int>(bike.Cameras.size())) return false;
    engine::SceneObject* cam = bike.Cameras[static_cast<size_t>(index)].get();
    if (!cam) return false;
    cam->setActive(true);
    return true;
}

int after(int index) { return index == 1 ? 0 : index + 1; }

} // namespace

void CameraSwitch::onStart() {
    const int stored = StoredKeys::read(store(), StoredKeys::BikeCamera);
    if (stored < 0) return;
    // On a bike that starts with the scene, the ride manager may not have registered yet; the
    // bike it sits on is then the one ridden.
    BikeController* bike = selectedBike();
    if (!bike) bike = object().getComponent<BikeController>();
    if (bike && show(*bike, stored)) counter = after(stored);
}

void CameraSwitch::setcCameras() {
    log().info("counter" + std::to_string(counter));
    if (BikeController* bike = selectedBike())
        StoredKeys::write(store(), StoredKeys::BikeCamera, show(*bike, counter) ? counter : -1);
    counter = after(counter);
}
