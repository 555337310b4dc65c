#pragma once
// A horizontal slider: pressing or dragging sets the value from where the pointer is across the
// fill area (the parent of fillRect, or the slider itself), left = minValue, right = maxValue.
// fillRect's anchorMax.x follows the normalised value.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Types.h"
#include "engine/ui/BoundAction.h"

#include <vector>

namespace engine {

class UiRect;

class UiSlider : public Component {
    WHEELIE_COMPONENT(UiSlider)
public:
    static void reflect(TypeBuilder<UiSlider>& t);

    float minValue = 0;
    float maxValue = 1;
    Ref<UiRect> fillRect;
    bool interactable = true;
    // Run when the value changes; an action without an argument gets the new value.
    std::vector<BoundAction> onValueChanged;

    float value() const;
    float normalizedValue() const;  // 0..1
    void setValue(float v);         // clamped; runs onValueChanged when it changed
    void setValueWithoutNotify(float v);
    bool canInteract() const;

    bool handlesPointer() const override { return true; }
    void onEnable() override;
    void onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;

private:
    void setFromPointer(Vec2 screenPoint);
    void updateFill();

    float value_ = 0;
};

}  // namespace engine
