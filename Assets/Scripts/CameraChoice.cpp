/*
 * Remembers which bike camera the player uses and manages it through a ride. `onStart` restores
 * the stored camera and lines up the `CameraSwitch` counter; a key press calls that switch; the
 * late update then sees which camera is active and stores a change. It handles a crash first, so
 * cameras hidden by the crash are never mistaken for a choice.
 */
#include "Scripts/CameraChoice.h"

#include "Scripts/CameraSwitch.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/controlHub.h"

#include <algorithm>
#include <cmath>

void CameraChoice::reflect(engine::TypeBuilder<CameraChoice>& t) {
    t.field("key", &CameraChoice::key)
        .field("offerSeconds", &CameraChoice::offerSeconds)
        .property("offer", [](const CameraChoice& c) { return c.offer; });
}

BikeController* CameraChoice::bike() { return bike_.of(&object()); }

namespace {

// Must be non-negative, so the crash counts as handled, and beyond any real camera index.
constexpr int kChaseCamera = 1000;  // put away for a crash: none of the bike's own was on
constexpr int kSideCamera = 1;      // the bike's cameras: behind, then the wheelie side view

int activeCamera(const BikeController& b) {
    for (size_t i = 0; i < b.Cameras.size(); ++i)
        if (const engine::SceneObject* c = b.Cameras[i].get(); c && c->activeSelf()) return static_cast<int>(i);
    return -1;
}

}  // namespace

bool CameraChoice::wheelieKeyHeld() const {
    const controlHub* h = hub_.get();
    return h && h->Vertical > 0.9f;
}

void CameraChoice::onStart() {
    if (engine::SceneObject* o = find("gameScenario")) hub_ = o->getComponent<controlHub>();
    BikeController* b = bike();
    const int stored = StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::BikeCamera);
    // Without a usable stored index the scene's cameras stay as they are and `shown_` stays -1, so
    // the first late update stores whichever camera is on.
    if (!b || stored < 0 || stored >= static_cast<int>(b->Cameras.size()) || !b->Cameras[static_cast<size_t>(stored)])
        return;
    for (const auto& cam : b->Cameras)
        if (cam) cam->setActive(false);
    b->Cameras[static_cast<size_t>(stored)]->setActive(true);
    shown_ = stored;
    // The counter names the camera the next press shows: a stored 0 sets it to 1, a stored 1 to 0.
    if (CameraSwitch* s = object().getComponent<CameraSwitch>()) s->counter = stored == 1 ? 0 : stored + 1;
}

void CameraChoice::onUpdate() {
    // A switch during a crash would turn on a camera that `stepAsideForCrash` has just put away.
    if (const BikeController* b = bike(); b && b->crashed) return;
    if (!runtime().system<engine::Input>().getKeyDown(key)) return;
    offerLeft_ = 0;
    if (CameraSwitch* s = object().getComponent<CameraSwitch>()) s->setcCameras();
}

void CameraChoice::onLateUpdate() {
    BikeController* b = bike();
    if (!b) return;
    // Comes before the comparison below: after a restart the hidden camera is active again by
    // then, so it still equals `shown_` and nothing is written.
    stepAsideForCrash(*b);
    if (b->crashed) return;
    offerSideView(*b);
    const int now = activeCamera(*b);
    if (now == shown_) return;
    shown_ = now;
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::BikeCamera, now);
}

void CameraChoice::stepAsideForCrash(BikeController& b) {
    // Runs once per crash; a second pass would find no active camera and overwrite the remembered
    // index.
    if (b.crashed && hiddenForCrash_ < 0) {
        hiddenForCrash_ = activeCamera(b);
        if (hiddenForCrash_ >= 0)
            b.Cameras[static_cast<size_t>(hiddenForCrash_)]->setActive(false);
        else
            hiddenForCrash_ = kChaseCamera;
    } else if (!b.crashed && hiddenForCrash_ >= 0) {
        if (hiddenForCrash_ != kChaseCamera) b.Cameras[static_cast<size_t>(hiddenForCrash_)]->setActive(true);
        hiddenForCrash_ = -1;
    }
}

// Once a ride, when the front wheel first lifts under full throttle away from the side view.
void CameraChoice::offerSideView(const BikeController& b) {
    offerLeft_ = std::max(offerLeft_ - time().deltaTime(), 0.0f);
    const bool sideShown = activeCamera(b) == kSideCamera;
    // Reaching the side view by any route ends the offer early.
    if (sideShown) offerLeft_ = 0;
    // `offered_` is never cleared, so a component makes the offer once; a bike with fewer than two
    // cameras makes none.
    if (!offered_ && !sideShown && b.isFrontWheelInAir && static_cast<int>(b.Cameras.size()) > kSideCamera &&
        wheelieKeyHeld()) {
        offered_ = true;
        offerLeft_ = offerSeconds;
    }
    offer = offerLeft_ > 0 ? "Press " + key + " for the side view" : "";
}

void CameraChoice::onGui() {
    if (offer.empty()) return;
    engine::Gui& gui = runtime().system<engine::Gui>();
    gui.setColor(engine::Color::white());
    gui.setMatrix({});
    const int size = 22;
    // Estimates the text width at 0.55 of the font size per character: 27 characters at size 22
    // give about 327, so on a 1280 wide screen the label starts at x 477.
    const float width = 0.55f * static_cast<float>(size * static_cast<int>(offer.size()));
    const float x = std::round((static_cast<float>(runtime().screenWidth()) - width) / 2);
    // Under the balance indicator, clear of the wheelie prompt above it.
    const float y = std::round(static_cast<float>(runtime().screenHeight()) * 0.46f);
    // The dark copy goes first, shifted by 2, so the coloured text lies over it as over a shadow.
    gui.label({x + 2, y + 2, width, size}, offer, size, {0, 0, 0, 0.7f});
    gui.label({x, y, width, size}, offer, size, {1, 0.9f, 0.4f, 1});
}
