/*
 * Turns the right edge of a canvas rect into a fraction of the screen width and splits two camera
 * viewports there, at start and again in each late update so that they follow a resize.
 */
#include "Scripts/MenuColumn.h"

#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiRect.h"

#include <algorithm>

void MenuColumn::reflect(engine::TypeBuilder<MenuColumn>& t) {
    t.field("column", &MenuColumn::column)
        .field("view", &MenuColumn::view)
        .field("columnCamera", &MenuColumn::columnCamera);
}

void MenuColumn::onStart() { fit(); }
void MenuColumn::onLateUpdate() { fit(); }

void MenuColumn::fit() {
    const engine::UiRect* r = column.get();
    const int w = runtime().screenWidth();
    if (!r || w <= 0) return;
    const engine::Rect c = r->screenRect();
    // A column ending at pixel 480 of a 1920 pixel wide screen gives 0.25: the column camera spans
    // 0 to 0.25 and the view the other 0.75. The clamp keeps either width from going negative.
    const float edge = std::clamp((c.x + c.width) / static_cast<float>(w), 0.0f, 1.0f);
    // Written only on a change: a camera whose view changed draws its pixels again.
    if (engine::Camera* v = view.get(); v && v->viewport != engine::Vec4(edge, 0, 1 - edge, 1))
        v->viewport = {edge, 0, 1 - edge, 1};
    if (engine::Camera* s = columnCamera.get(); s && s->viewport != engine::Vec4(0, 0, edge, 1))
        s->viewport = {0, 0, edge, 1};
}
