/*
 * Computes a canvas's scale from the screen size and its reference resolution, and keeps the
 * canvas listed with the UiSystem from onCreate() to onDestroy().
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortOrder", &Canvas::sortOrder)
        .field("expand", &Canvas::expand)
        .field("modal", &Canvas::modal);
}

float Canvas::scaleFactor(int screenWidth, int screenHeight) const {
    // A size of zero or less would break the divisions and logarithms below, so the scale falls
    // back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
    if (expand)
        return std::min(static_cast<float>(screenWidth) / referenceResolution.x,
                        static_cast<float>(screenHeight) / referenceResolution.y);
    // Blending in log space keeps 0.5 fair: twice as wide and half as tall gives 1.
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With reference 800x600, screen 1600x600 and match 0.5, the ratios 2 and 1 blend to about
    // 1.41; match 0 gives 2 and match 1 gives 1.
    const float logW = std::log(static_cast<float>(screenWidth) / referenceResolution.x);
    const float logH = std::log(static_cast<float>(screenHeight) / referenceResolution.y);
    return std::exp(logW + (logH - logW) * match);
}

void Canvas::onCreate() { runtime().system<engine::UiSystem>().addCanvas(*this); }
void Canvas::onDestroy() { runtime().system<engine::UiSystem>().removeCanvas(*this); }

}  // namespace engine
