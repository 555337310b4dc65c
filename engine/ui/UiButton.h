#pragma once
// A pressable area: a pointer that goes down and comes back up on the button while it is
// interactable (and no canvas group above forbids it) runs its onClick actions in order.
// It is drawn in its state: darker while held down, dimmed while it cannot be used, lighter
// under the mouse (its graphic and the graphics of its children); UiSystem rings the focused one.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/BoundAction.h"

#include <vector>

namespace engine {

class UiButton : public Component {
    WHEELIE_COMPONENT(UiButton)
public:
    static void reflect(TypeBuilder<UiButton>& t);

    bool interactable = true;
    std::vector<BoundAction> onClick;
    // Run instead by a click while it cannot be used, so a locked control can say why. A button
    // that has these can take the keyboard focus while it cannot be used.
    std::vector<BoundAction> onDisabledClick;

    // A pointer went down on it and has not come up yet.
    bool isPressed() const { return pressed_; }

    // Interactable itself and not locked by a canvas group.
    bool canInteract() const;
    // Runs the actions as a click would: onClick, or onDisabledClick while it cannot be used.
    void press();

    void onCreate() override;
    void onDestroy() override;
    bool handlesPointer() const override { return true; }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

private:
    bool pressed_ = false;
    bool downWhileLocked_ = false;
};

}  // namespace engine
