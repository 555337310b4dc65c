#pragma once
// Keeps its object at a fixed world offset from a target; the rotation is left alone.
#include "engine/core/Registry.h"

class Camera_Follow : public engine::Component {
    WHEELIE_COMPONENT(Camera_Follow)
public:
    engine::Ref<engine::SceneObject> target;
    engine::Vec3 offset{0};  // m, world axes

    void onUpdate() override;

    static void reflect(engine::TypeBuilder<Camera_Follow>& t);
};
