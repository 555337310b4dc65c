#pragma once
// A touch area that reports how far the pointer moved since the last frame (the orbit camera
// reads it). The first one created stays registered; later ones remove themselves.
#include "engine/core/Registry.h"

class FixedTouchField : public engine::Component {
    WHEELIE_COMPONENT(FixedTouchField)
public:
    static engine::Ref<FixedTouchField> instance;

    engine::Vec2 TouchDist{0, 0};   // pixels moved since the previous frame; (0, 0) while not pressed
    engine::Vec2 PointerOld{0, 0};  // pixels, pointer position at the previous frame
    bool Pressed = false;

    void onCreate() override;
    void onUpdate() override;
    bool handlesPointer() const override { return true; }
    void onPointerDown(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;

    static void reflect(engine::TypeBuilder<FixedTouchField>& t);

protected:
    int PointerId = 0;  // the press's pointer id, used as an index into the touch list
};
