#include "engine/ui/CanvasGroup.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void CanvasGroup::reflect(TypeBuilder<CanvasGroup>& t) {
    t.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

bool CanvasGroup::interactionAllowed(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->transform().parent())
        for (const CanvasGroup* g : o->getComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

void CanvasGroup::onCreate() {
    UiSystem& ui = runtime().system<engine::UiSystem>();
    ui.track(object());
    ui.structureChanged();
}
void CanvasGroup::onDestroy() { runtime().system<engine::UiSystem>().structureChanged(); }

} // namespace engine
