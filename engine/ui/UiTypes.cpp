/*
 * Adds the UI component types to the registry it is handed, one call per type; a new UI component
 * needs its header included here and its own add() call.
 */
#include "engine/ui/UiTypes.h"
#include "engine/core/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"

namespace engine {

// Registers the component types of this module.
void registerUiTypes(Registry& registry) {
    registry.add<Canvas>();
    registry.add<UiRect>();
    registry.add<UiImage>();
    registry.add<UiText>();
    registry.add<UiButton>();
    registry.add<UiSlider>();
    registry.add<CanvasGroup>();
}

}  // namespace engine
