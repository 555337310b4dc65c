/*
 * Lists a text's fields by name for the registry; `color` and `raycastTarget` are inherited
 * through UiGraphic.
 */
#include "engine/ui/UiText.h"

namespace engine {

void UiText::reflect(TypeBuilder<UiText>& t) {
    t.field("text", &UiText::text)
        .field("fontSize", &UiText::fontSize)
        .field("color", &UiText::color)
        .field("alignment", &UiText::alignment)
        .field("raycastTarget", &UiText::raycastTarget);
}

}  // namespace engine
