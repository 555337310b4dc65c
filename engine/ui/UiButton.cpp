/*
 * Turns a pointer press and release into a run of the onClick actions, and reports the button's
 * creation and destruction to the UiSystem.
 */
#include "engine/ui/UiButton.h"

#include "engine/core/Runtime.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiButton::reflect(TypeBuilder<UiButton>& t) {
    t.field("interactable", &UiButton::interactable).field("onClick", &UiButton::onClick).method("Press", &UiButton::press);
}

// The UI keeps which graphics each button tints.
void UiButton::onCreate() { runtime().system<engine::UiSystem>().structureChanged(); }
void UiButton::onDestroy() { runtime().system<engine::UiSystem>().structureChanged(); }

bool UiButton::canInteract() const { return interactable && CanvasGroup::interactionAllowed(object()); }

void UiButton::press() { runActions(runtime(), onClick); }

// A press on a locked button is not remembered, so unlocking it before the release makes no click.
void UiButton::onPointerDown(const PointerEvent&) { pressed_ = canInteract(); }

void UiButton::onPointerUp(const PointerEvent& e) {
    const bool wasPressed = pressed_;
    // Cleared before the actions run, so they already see the button as released.
    pressed_ = false;
    // Released off the button (dragged away) is no click.
    const SceneObject* over = e.currentTarget;
    // A release over a child, such as the button's label, counts as on the button. The lock is
    // tested again because it may have changed during the press.
    const bool onButton = over && (over == &object() || over->transform().isChildOf(object()));
    if (wasPressed && onButton && canInteract()) press();
}

} // namespace engine
