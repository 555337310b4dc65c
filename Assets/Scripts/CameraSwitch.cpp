/*
 * Steps the selected bike's view on by one camera per call. The bike is found through the game
 * manager's list and the session's selection, and `counter` carries the position between calls;
 * `CameraChoice` also sets it when it restores a stored view.
 */
#include "Scripts/CameraSwitch.h"

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <string>

void CameraSwitch::reflect(engine::TypeBuilder<CameraSwitch>& t) {
    t.field("counter", &CameraSwitch::counter).method("setcCameras", &CameraSwitch::setcCameras);
}

namespace {

BikeController* selectedBike(const engine::Component& reader) {
    const GameManager* gm = GameManager::instance(reader);
    const int i = GameConstant::of(reader).Bikeselection;
    if (!gm || i < 0 || i >= static_cast<int>(gm->Player.size())) return nullptr;
    engine::SceneObject* bike = gm->Player[static_cast<size_t>(i)].get();
    return bike ? bike->getComponent<BikeController>() : nullptr;
}

}  // namespace

void CameraSwitch::setcCameras() {
    log().info("counter" + std::to_string(counter));
    if (BikeController* bike = selectedBike(*this)) {
        // Turning all of them off first means no earlier camera stays on beside the new one.
        for (const auto& cam : bike->Cameras)
            if (cam) cam->setActive(false);
        // A bike with a single camera keeps it off for the second call instead of indexing past it.
        if (counter >= 0 && counter < static_cast<int>(bike->Cameras.size()))
            if (engine::SceneObject* cam = bike->Cameras[static_cast<size_t>(counter)].get()) cam->setActive(true);
    }
    // Advances even when no bike was found, so such a call still uses up a step.
    counter = counter == 1 ? 0 : counter + 1;
}
