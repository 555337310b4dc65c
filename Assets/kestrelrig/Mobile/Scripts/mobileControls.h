#pragma once
// On-screen controls: a right joystick (throttle, brake, steering), a left joystick (rider
// lean) and five named buttons, all handled on pointer events. Each joystick background has its
// knob as first child and its pivot at the lower right corner.
//
// The right stick also feeds the input layer's "Vertical" and "Horizontal" axes while it is
// deflected: keyboardControls rewrites the hub from those axes every frame, and a finger held
// still sends no drag, so without the axes a held stick would stop driving after one frame.
#include "engine/core/Registry.h"
#include "engine/ui/UiImage.h"
#include "kestrelrig/Scripts/controlHub.h"

class mobileControls : public engine::Component {
    WHEELIE_COMPONENT(mobileControls)
public:
    engine::Ref<engine::UiImage> bgImgJoyRight;
    engine::Ref<engine::UiImage> bgImgJoyLeft;

    void onStart() override;
    bool handlesPointer() const override { return true; }
    void onPointerDown(const engine::PointerEvent& e) override;
    void onPointerDrag(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;
    void onDisable() override;

    static void reflect(engine::TypeBuilder<mobileControls>& t);

    // The left stick only answers this close to the bottom of the screen (pixels).
    static constexpr float kLeftStickMaxY = 170;

private:
    // One stick from a pointer position; false when the point is not on its background.
    bool moveStick(engine::UiImage& background, engine::UiImage* knob, engine::Vec2 screenPoint, engine::Vec3& stick);
    static void placeKnob(engine::UiImage* knob, engine::Vec2 position);
    void feedAxes();

    engine::Ref<engine::UiImage> joystickImg;
    engine::Ref<engine::UiImage> joystickImgLeft;
    engine::Vec3 inputVector{0, 0, 0};
    engine::Vec3 inputVectorLeft{0, 0, 0};
    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;
};
