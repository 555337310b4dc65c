#include "Scripts/FixedTouchField.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

engine::Ref<FixedTouchField> FixedTouchField::instance;

void FixedTouchField::reflect(engine::TypeBuilder<FixedTouchField>& t) {
    t.field("TouchDist", &FixedTouchField::TouchDist)
        .field("PointerOld", &FixedTouchField::PointerOld)
        .field("Pressed", &FixedTouchField::Pressed)
        .field("PointerId", &FixedTouchField::PointerId);
}

void FixedTouchField::onCreate() {
    if (!instance)
        instance = this;
    else
        destroy(*this);
}

void FixedTouchField::onPointerDown(const engine::PointerEvent& e) {
    Pressed = true;
    PointerId = e.pointerId;
    PointerOld = e.position;
}

void FixedTouchField::onPointerUp(const engine::PointerEvent&) { Pressed = false; }

void FixedTouchField::onUpdate() {
    if (!Pressed) {
        TouchDist = {0, 0};
        return;
    }
    const engine::Input& in = runtime().system<engine::Input>();
    // A touch's pointer id doubles as its index in the current touch list; a mouse (negative id)
    // or an index past the list falls back to the mouse position.
    const engine::Vec2 now = PointerId >= 0 && PointerId < in.touchCount()
                                 ? in.touches()[static_cast<size_t>(PointerId)].position
                                 : in.mousePosition();
    TouchDist = now - PointerOld;
    PointerOld = now;
}
