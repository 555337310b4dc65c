/*
 * Exposes an image's fields to reflection and keeps its fill amount within 0..1.
 */
#include "engine/ui/UiImage.h"

#include <algorithm>

namespace engine {

void UiImage::reflect(TypeBuilder<UiImage>& t) {
    // Reflected writes to fillAmount go through the setter, so 1.5 is stored as 1.
    t.field("color", &UiImage::color)
        .field("texture", &UiImage::texture)
        .accessor<float>(
            "fillAmount", [](const UiImage& i) { return i.fillAmount(); },
            [](UiImage& i, float v) { i.setFillAmount(v); })
        .field("fillMethod", &UiImage::fillMethod)
        .field("raycastTarget", &UiImage::raycastTarget);
}

void UiImage::setFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine
