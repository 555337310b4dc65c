#include "engine/ui/UiGraphic.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiGraphic::onCreate() { runtime().system<engine::UiSystem>().structureChanged(); }
void UiGraphic::onDestroy() { runtime().system<engine::UiSystem>().structureChanged(); }

} // namespace engine
