#include "kestrelrig/Mobile/Scripts/TouchControlsFade.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"

void TouchControlsFade::reflect(engine::TypeBuilder<TouchControlsFade>& t) {
    t.field("faintAlpha", &TouchControlsFade::faintAlpha);
}

std::string TouchControlsFade::validate() const {
    return faintAlpha >= 0 && faintAlpha <= 1 ? std::string() : "faintAlpha must be within 0..1";
}

void TouchControlsFade::onStart() {
    group = object().getComponent<engine::CanvasGroup>();
    apply();  // faint from the first drawn frame, not one frame later
}

void TouchControlsFade::onUpdate() { apply(); }

void TouchControlsFade::apply() {
    engine::CanvasGroup* g = group.get();
    if (!g) return;
    const bool shown = runtime().system<engine::Input>().touchSeen();
    const float alpha = shown ? 1.0f : faintAlpha;
    const bool takesPointers = alpha > 0;
    // Written only when they change: the UI lays out and draws again for a changed group.
    if (g->alpha != alpha) g->alpha = alpha;
    if (g->blocksRaycasts != takesPointers) g->blocksRaycasts = takesPointers;
    if (g->interactable != takesPointers) g->interactable = takesPointers;
}
