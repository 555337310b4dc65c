/*
 * Shows a message by setting the canvas group's alpha to 1 and has Hide set it back to 0 after the
 * delay.
 */
#include "Toast/Toast.h"

#include "engine/core/SceneObject.h"

engine::Ref<Toast> Toast::current;

// Show passes this same name to invoke, so the two strings must stay alike.
void Toast::reflect(engine::TypeBuilder<Toast>& t) { t.method("Hide", &Toast::Hide); }

void Toast::onCreate() {
    current = this;
    _canvasGroup = object().getComponent<engine::CanvasGroup>();
    toast_Text = object().getComponentInChildren<engine::UiText>();
    if (engine::CanvasGroup* g = _canvasGroup.get()) g->alpha = 0;
}

void Toast::Show(const std::string& message, float hideDelay) {
    if (engine::UiText* t = toast_Text.get()) t->text = message;
    if (engine::CanvasGroup* g = _canvasGroup.get()) g->alpha = 1;
    invoke("Hide", hideDelay);
}

void Toast::Hide() {
    if (engine::CanvasGroup* g = _canvasGroup.get()) g->alpha = 0;
}
