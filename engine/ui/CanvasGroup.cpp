/*
 * Decides whether a branch of the UI accepts interaction by walking from an object up to the root;
 * one enabled, non-interactable group on the way is enough to refuse. Creation and destruction
 * make UiSystem renew its cached trees, whose nodes point at groups.
 */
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
    bool allowed = true;
    for (const SceneObject* o = &object; o && allowed; o = o->transform().parent())
        o->forEachComponent([&allowed](const Component& c) {
            // A disabled group locks nothing, so the walk goes past it.
            if (const auto* g = dynamic_cast<const CanvasGroup*>(&c); g && g->enabled() && !g->interactable)
                allowed = false;
        });
    return allowed;
}

void CanvasGroup::onCreate() {
    UiSystem& ui = runtime().system<engine::UiSystem>();
    ui.track(object());
    ui.structureChanged();
}
void CanvasGroup::onDestroy() { runtime().system<engine::UiSystem>().structureChanged(); }

}  // namespace engine
