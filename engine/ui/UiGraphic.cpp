/*
 * Has UiSystem renew its cached trees when a graphic comes or goes, since their nodes point at
 * graphics.
 */
#include "engine/ui/UiGraphic.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiGraphic::onCreate() {
    UiSystem& ui = runtime().system<engine::UiSystem>();
    ui.track(object());
    ui.structureChanged();
}
void UiGraphic::onDestroy() { runtime().system<engine::UiSystem>().structureChanged(); }

}  // namespace engine
