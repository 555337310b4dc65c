#include "engine/ui/UiButton.h"

#include "engine/core/Runtime.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"

#include <utility>

namespace engine {

void UiButton::reflect(TypeBuilder<UiButton>& t) {
    t.field("interactable", &UiButton::interactable)
        .field("onClick", &UiButton::onClick)
        .field("onDisabledClick", &UiButton::onDisabledClick)
        .method("Press", &UiButton::press);
}

// The UI keeps which graphics each button tints.
void UiButton::onCreate() { runtime().system<engine::UiSystem>().structureChanged(); }
void UiButton::onDestroy() { runtime().system<engine::UiSystem>().structureChanged(); }

bool UiButton::canInteract() const { return interactable && CanvasGroup::interactionAllowed(object()); }

void UiButton::press() { runActions(runtime(), canInteract() ? onClick : onDisabledClick); }

void UiButton::onPointerDown(const PointerEvent&) {
    pressed_ = canInteract();
    // A control pressed by a pointer takes the focus, so keys go on from where the player is.
    if (pressed_) runtime().system<engine::UiSystem>().setFocus(&object());
    downWhileLocked_ = !pressed_ && !onDisabledClick.empty();
}

void UiButton::onPointerUp(const PointerEvent& e) {
    const bool wasPressed = pressed_;
    const bool wasLocked = std::exchange(downWhileLocked_, false);
    pressed_ = false;
    // Released off the button (dragged away) is no click.
    const SceneObject* over = e.currentTarget;
    const bool onButton = over && (over == &object() || over->transform().isChildOf(object()));
    if (wasPressed && onButton && canInteract())
        press();
    else if (wasLocked && onButton && !canInteract())
        runActions(runtime(), onDisabledClick);
}

}  // namespace engine
