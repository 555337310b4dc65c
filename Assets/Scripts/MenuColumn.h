#pragma once
// The main menu's left column beside the 3D view. The column is a rect of the canvas, so its
// width in pixels follows the canvas's scaling; the two cameras (the view right of it and the
// plain clear of the column itself) are given viewports that meet at its right edge on every
// screen, so the buttons never reach past the column.
#include "engine/core/Registry.h"

namespace engine {
class Camera;
class UiRect;
}  // namespace engine

class MenuColumn : public engine::Component {
    WHEELIE_COMPONENT(MenuColumn)
public:
    engine::Ref<engine::UiRect> column;
    engine::Ref<engine::Camera> view;  // right of the column
    engine::Ref<engine::Camera> columnCamera;

    void onStart() override;
    void onLateUpdate() override;

    static void reflect(engine::TypeBuilder<MenuColumn>& t);

private:
    void fit();
};
