#pragma once
// Keeps the on-screen controls faint until the player first touches the screen: on a desktop
// they would otherwise cover a third of the ride. Only the drawing fades; the controls still
// take clicks and scripted pointers. Sits beside a CanvasGroup over the controls.
#include "engine/core/Registry.h"
#include "engine/ui/CanvasGroup.h"

class TouchControlsFade : public engine::Component {
    WHEELIE_COMPONENT(TouchControlsFade)
public:
    float faintAlpha = 0.2f;  // 0..1, until the first touch

    std::string validate() const override;
    void onStart() override;
    void onUpdate() override;

    static void reflect(engine::TypeBuilder<TouchControlsFade>& t);

private:
    void apply();

    engine::Ref<engine::CanvasGroup> group;
};
