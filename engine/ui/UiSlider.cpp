/*
 * Turns a pointer position into a value within the range and shows that value by moving the fill's
 * right anchor. Pointer events pass through setFromPointer to setValue, which runs the actions;
 * loading and cloning go through setValueWithoutNotify, which does not.
 */
#include "engine/ui/UiSlider.h"

#include "engine/core/Runtime.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace engine {

void UiSlider::reflect(TypeBuilder<UiSlider>& t) {
    // The range comes before the value so a copy clamps against the copied range.
    t.field("minValue", &UiSlider::minValue)
        .field("maxValue", &UiSlider::maxValue)
        .accessor<float>(
            "value", [](const UiSlider& s) { return s.value(); },
            [](UiSlider& s, float v) { s.setValueWithoutNotify(v); })
        .field("fillRect", &UiSlider::fillRect)
        .field("interactable", &UiSlider::interactable)
        .field("onValueChanged", &UiSlider::onValueChanged)
        .method("SetValue", &UiSlider::setValue);
}

float UiSlider::value() const {
    // The range may have been changed after the value was set.
    return std::clamp(value_, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

float UiSlider::normalizedValue() const {
    // An empty range gives 0 instead of dividing by zero. A reversed one works too: from 10 to 0,
    // the value 7.5 gives -2.5 / -10 = 0.25.
    return maxValue == minValue ? 0.0f : std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void UiSlider::setValue(float v) {
    const float before = value();
    setValueWithoutNotify(v);
    // Compares clamped values, so pushing past an end that is already reached runs nothing.
    if (value() != before) runActions(runtime(), onValueChanged, value());
}

void UiSlider::setValueWithoutNotify(float v) {
    value_ = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    updateFill();
}

bool UiSlider::canInteract() const { return interactable && CanvasGroup::interactionAllowed(object()); }

// The range may have been set since the last fill update.
void UiSlider::onEnable() { updateFill(); }

void UiSlider::onPointerDown(const PointerEvent& e) {
    if (!canInteract()) return;
    runtime().system<engine::UiSystem>().setFocus(&object());
    setFromPointer(e.position);
}

void UiSlider::onPointerDrag(const PointerEvent& e) {
    // Asked again for each move, because a group can lock the slider in the middle of a drag.
    if (canInteract()) setFromPointer(e.position);
}

void UiSlider::setFromPointer(Vec2 screenPoint) {
    const UiRect* area = nullptr;
    if (UiRect* fill = fillRect.get())
        if (SceneObject* p = fill->object().transform().parent()) area = p->getComponent<UiRect>();
    if (!area) area = object().getComponent<UiRect>();
    if (!area) return;
    Vec2 local;
    if (!runtime().system<engine::UiSystem>().screenPointToLocal(*area, screenPoint, local)) return;
    const Vec2 size = area->size();
    if (size.x <= 0) return;
    // The local point is measured from the pivot, so the part left of the pivot is added first.
    // With width 200, pivot 0.5 and local x 50 this is (50 + 100) / 200 = 0.75.
    const float t = std::clamp((local.x + size.x * area->pivot.get().x) / size.x, 0.0f, 1.0f);
    setValue(minValue + (maxValue - minValue) * t);
}

void UiSlider::updateFill() {
    // The fields take whole values, so y is passed through as it was. An unchanged anchor triggers
    // no layout.
    if (UiRect* fill = fillRect.get()) fill->anchorMax = Vec2(normalizedValue(), fill->anchorMax.get().y);
}

}  // namespace engine
