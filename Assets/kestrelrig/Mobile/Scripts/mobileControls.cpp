/*
 * Turns pointer events into control values on the hub. At start it looks up the hub and the two
 * knob images. A press on a stick is handled like a drag: the position becomes a vector of length
 * 1 at most, which moves the knob and goes to the hub, and for the right stick to the input axes
 * too. Releasing the pointer puts sticks, axes and held buttons back to rest.
 */
#include "kestrelrig/Mobile/Scripts/mobileControls.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace {

// A missing background, child or image gives null, which placeKnob accepts and ignores.
engine::UiImage* firstChildImage(engine::UiImage* background) {
    if (!background) return nullptr;
    engine::SceneObject* child = background->transform().child(0);
    return child ? child->getComponent<engine::UiImage>() : nullptr;
}

}  // namespace

void mobileControls::reflect(engine::TypeBuilder<mobileControls>& t) {
    t.field("bgImgJoyRight", &mobileControls::bgImgJoyRight)
        .field("bgImgJoyLeft", &mobileControls::bgImgJoyLeft)
        .field("inputVector", &mobileControls::inputVector)
        .field("inputVectorLeft", &mobileControls::inputVectorLeft);
}

void mobileControls::onStart() {
    ctrlHub = find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    joystickImg = firstChildImage(bgImgJoyRight.get());
    joystickImgLeft = firstChildImage(bgImgJoyLeft.get());
}

void mobileControls::placeKnob(engine::UiImage* knob, engine::Vec2 position) {
    if (!knob) return;
    if (auto* rect = knob->object().getComponent<engine::UiRect>()) rect->setAnchoredPosition(position);
}

bool mobileControls::moveStick(engine::UiImage& background, engine::UiImage* knob, engine::Vec2 p,
                               engine::Vec3& stick) {
    const auto* rect = background.object().getComponent<engine::UiRect>();
    engine::Vec2 local;
    // On a false return the stick is left unwritten, so callers may read it only after true.
    if (!rect || !runtime().system<engine::UiSystem>().screenPointToLocal(*rect, p, local)) return false;
    const engine::Vec2 size = rect->size();
    if (size.x <= 0 || size.y <= 0) return false;
    const float u = local.x / size.x;
    const float v = local.y / size.y;
    // With the pivot at the lower right, u runs from -1 to 0 and v from 0 to 1 across the
    // background, and both are mapped to -1..1. On a 200 by 200 background, local (-50, 150) gives
    // u = -0.25 and v = 0.75, so the stick is (0.5, 0, 0.5) and the knob moves to (50, 50).
    stick = {2 * u + 1, 0, 2 * v - 1};
    const float len = glm::length(stick);
    // Limits the stick to a circle but keeps its direction: the corner (1, 0, 1) becomes about
    // (0.71, 0, 0.71).
    if (len > 1) stick = len > 0.00001f ? stick / len : engine::Vec3(0);
    placeKnob(knob, {stick.x * size.x / 2, stick.z * size.y / 2});
    return true;
}

void mobileControls::onPointerDrag(const engine::PointerEvent& e) {
    controlHub* hub = outsideControls.get();
    if (!hub) return;
    // The screen is split between the sticks; both tests are strict, so a point exactly on this
    // line moves neither.
    const auto halfWidth = static_cast<float>(runtime().screenWidth() / 2);
    if (engine::UiImage* right = bgImgJoyRight.get()) {
        engine::Vec3 stick;
        if (e.position.x > halfWidth && moveStick(*right, joystickImg.get(), e.position, stick)) {
            inputVector = stick;
            hub->Vertical = inputVector.z;
            hub->Horizontal = inputVector.x;
            // Must follow the assignment to inputVector, which is where feedAxes takes its values
            // from.
            feedAxes();
        }
    }
    if (engine::UiImage* left = bgImgJoyLeft.get()) {
        engine::Vec3 stick;
        if (e.position.x < halfWidth && e.position.y < kLeftStickMaxY &&
            moveStick(*left, joystickImgLeft.get(), e.position, stick)) {
            inputVectorLeft = stick;
            hub->VerticalMassShift = inputVectorLeft.z;
            hub->HorizontalMassShift = inputVectorLeft.x;
        }
    }
}

void mobileControls::onPointerDown(const engine::PointerEvent& e) {
    controlHub* hub = outsideControls.get();
    if (!hub || !e.pressTarget) return;
    const std::string& name = e.pressTarget->name;
    // Lets the stick answer at the first touch, before the finger has moved.
    if (name == "Stick") onPointerDrag(e);
    if (name == "Button_X") hub->rearBrakeOn = true;
    if (name == "Button_R") hub->restartBike = true;
    if (name == "Button_Rf") hub->fullRestartBike = true;
    // A toggle: each press flips it and release leaves it alone, while the other four buttons hold
    // their flag until release.
    if (name == "Button_E") hub->ESPMode = !hub->ESPMode;
    if (name == "Button_rev") hub->reverse = true;
}

void mobileControls::feedAxes() {
    runtime().system<engine::Input>().setTouchControlAxis("Vertical", inputVector.z);
    runtime().system<engine::Input>().setTouchControlAxis("Horizontal", inputVector.x);
}

void mobileControls::onDisable() {
    // A stick that goes away must not keep driving.
    inputVector = engine::Vec3(0);
    feedAxes();
}

void mobileControls::onPointerUp(const engine::PointerEvent&) {
    // Vectors, axes and knobs are reset before the hub is checked, so they return to rest even
    // without one.
    inputVector = inputVectorLeft = engine::Vec3(0);
    feedAxes();
    placeKnob(joystickImg.get(), {0, 0});
    placeKnob(joystickImgLeft.get(), {0, 0});
    controlHub* hub = outsideControls.get();
    if (!hub) return;
    hub->Vertical = hub->Horizontal = hub->VerticalMassShift = hub->HorizontalMassShift = 0;
    hub->rearBrakeOn = hub->restartBike = hub->fullRestartBike = hub->reverse = false;
}
