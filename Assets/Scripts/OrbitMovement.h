#pragma once
// An orbit camera turned by dragging on the touch field, with inertia: each drag adds to a
// turning velocity that then dies away.
#include "engine/core/Registry.h"

class OrbitMovement : public engine::Component {
    WHEELIE_COMPONENT(OrbitMovement)
public:
    engine::Ref<engine::SceneObject> target;  // orbit centre; nothing moves without one
    float distance = 5;                       // m from the centre
    float xSpeed = 120;                       // drag gain, degrees of yaw per pixel per 50 frames
    float ySpeed = 120;
    float yMinLimit = -20;  // degrees of pitch
    float yMaxLimit = 80;
    float smoothTime = 2;     // per second: how fast the turning velocity dies away
    float rotationYAxis = 0;  // degrees of yaw
    float rotationXAxis = 0;  // degrees of pitch
    float velocityX = 0;      // degrees of yaw per frame
    float velocityY = 0;      // degrees of pitch per frame
    // The most recently enabled orbit camera.
    static engine::Ref<OrbitMovement> instance;
    float xpos = 0;  // m sideways of the camera in the orbit frame
    float ypos = 0;  // m up

    static constexpr float kDragScale = 0.02f;

    void onEnable() override;
    void onStart() override;
    void onLateUpdate() override;

    float GetX() const { return velocityX; }
    // Folds one turn either side into range, then limits to min..max.
    static float ClampAngle(float angle, float min, float max);

    static void reflect(engine::TypeBuilder<OrbitMovement>& t);
};
