#pragma once
// Fades and locks a whole branch of the UI at once (a menu sliding in, a paused screen).
// Groups nest: alphas multiply, and any group below which interaction or hits are off wins.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace engine {

class SceneObject;

class CanvasGroup : public Component {
    WHEELIE_COMPONENT(CanvasGroup)
public:
    static void reflect(TypeBuilder<CanvasGroup>& t);

    float alpha = 1;             // 0..1, multiplies the drawn colour of everything below
    bool interactable = true;    // buttons and sliders below react
    bool blocksRaycasts = true;  // graphics below can be hit

    // False when an enabled group on `object` or one of its ancestors is not interactable.
    static bool interactionAllowed(const SceneObject& object);

    void onCreate() override;
    void onDestroy() override;
};

}  // namespace engine
