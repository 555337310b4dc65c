#pragma once
// The wheelie view: a three-quarter side camera that follows the bike's heading but not its
// pitch or roll, so the horizon stays level and the wheelie's angle shows against it. It sits
// at `offset` in the bike's heading frame (x to the bike's right, z forward) and looks at the
// bike's centre raised by `lookHeight`.
#include "engine/core/Registry.h"

class WheelieCamera : public engine::Component {
    WHEELIE_COMPONENT(WheelieCamera)
public:
    engine::Ref<engine::SceneObject> target;  // the bike body
    engine::Vec3 offset{-3.2f, 0.9f, -2.4f};  // m, in the bike's heading frame
    float lookHeight = 0.5f;                  // m above the body's origin
    float turnRate = 4;                       // 1/s, how fast the heading follows the bike's

    void onStart() override;
    void onLateUpdate() override;

    static void reflect(engine::TypeBuilder<WheelieCamera>& t);

private:
    float yaw_ = 0;  // degrees, the heading the camera follows
};
