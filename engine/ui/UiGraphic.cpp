#include "engine/ui/UiGraphic.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiGraphic::onCreate() { runtime().ui().structureChanged(); }
void UiGraphic::onDestroy() { runtime().ui().structureChanged(); }

} // namespace engine
