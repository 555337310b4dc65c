#pragma once
// Keeps the on-screen controls out of sight until the player first touches the screen: on a
// desktop they would cover a third of the ride. Until then they are drawn at `faintAlpha`; at 0
// (the default) they are not drawn at all and take no pointer, so a mouse click where they
// would be does not press an unseen button. The first touch shows them for good. Sits beside a
// CanvasGroup over the controls.
#include "engine/core/Registry.h"
#include "engine/ui/CanvasGroup.h"

class TouchControlsFade : public engine::Component {
    WHEELIE_COMPONENT(TouchControlsFade)
public:
    float faintAlpha = 0.0f;  // 0..1, until the first touch

    std::string validate() const override;
    void onStart() override;
    void onUpdate() override;

    static void reflect(engine::TypeBuilder<TouchControlsFade>& t);

private:
    void apply();

    engine::Ref<engine::CanvasGroup> group;
};
