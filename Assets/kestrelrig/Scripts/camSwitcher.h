#pragma once
// The chase camera of the ride: hangs behind and above the selected bike's camera target with
// damped yaw and height, rolls with the bike at a tenth of its lean and widens its field of
// view under throttle. It keeps the back camera on and the around camera off. After a crash it
// frames the bike and the thrown rider together, from behind the way the bike was heading, with a
// level horizon, until the bike is restarted.
#include "engine/core/KeptComponent.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "kestrelrig/Scripts/controlHub.h"

#include <vector>

class BikeController;

class camSwitcher : public engine::Component {
    WHEELIE_COMPONENT(camSwitcher)
public:
    engine::Ref<engine::Camera> backCamera;                      // the chase camera
    engine::Ref<engine::Camera> aroundCamera;                    // kept off while this runs
    std::vector<engine::Ref<engine::SceneObject>> cameraTarget;  // one per bike, by bike selection
    engine::Ref<engine::Camera> currentCamera;                   // the camera being moved
    float dist = 3;                                              // m behind the target, horizontally
    float height = 1;              // m above the target; the pitch is height × 10 degrees
    float currentTargetAngle = 0;  // degrees of camera roll
    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;

    static constexpr float kFovThrottleRate = 20;  // degrees per second at full throttle
    static constexpr float kFovReturnRate = 10;    // degrees per second back towards kFovRest
    static constexpr float kFovRest = 60;
    static constexpr float kFovMin = 50;
    static constexpr float kFovMax = 85;
    static constexpr float kYawDamping = 3;     // per second
    static constexpr float kHeightDamping = 2;  // per second
    static constexpr float kRollMax = 10;       // degrees either way: the horizon stays near level

    void onStart() override;
    void onLateUpdate() override;

    static void reflect(engine::TypeBuilder<camSwitcher>& t);

private:
    engine::SceneObject* target() const;
    bool selectedBikeCrashed() const;
    void frameCrash(engine::Transform& cam, const engine::Transform& bike, float dt);

    bool framingCrash_ = false;
    float crashYaw_ = 0;                                  // degrees, the camera's heading when the crash began
    float crashBack_ = 0;                                 // m behind the middle of bike and rider
    mutable engine::KeptComponent<BikeController> bike_;  // the selected bike's controller
};
