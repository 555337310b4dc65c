#pragma once
// Drops skid mark decals under a sliding rear wheel or a hard-braked front wheel, one per wheel
// every physics step while the condition holds. Each mark is turned towards the one placed
// before it, so the marks line up into a trail.
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsWheel.h"
#include "kestrelrig/Scripts/BikeController.h"

class BikeSkid : public engine::Component {
    WHEELIE_COMPONENT(BikeSkid)
public:
    engine::Ref<BikeController> linkToBike;          // the controller on the same object, at start
    engine::Ref<engine::SceneObject> skidMarkDecal;  // mark template; every mark is a copy
    engine::WheelHit hit;                            // contact of the wheel being tested
    engine::Vec3 skidMarkPos{0};                     // m, world: the mark being placed
    engine::Quat rotationToLastSkidmark{1, 0, 0, 0};
    // m, world: where the previous mark went. Never reset, so a new skid's first mark points back
    // at the last one of the previous skid.
    engine::Vec3 lastSkidMarkPos{0};
    engine::Vec3 relativePos{0};  // lastSkidMarkPos − skidMarkPos

    static constexpr float kSlideStiffness = 0.5f;  // rear sideways grip below this slides
    static constexpr float kMinSkidSpeed = 1.0f;    // km/h; at or below it nothing is marked
    static constexpr float kRearScale = 1.0f;
    static constexpr float kFrontScale = 0.6f;
    static constexpr float kLift = 0.02f;  // m above the contact, against z-fighting

    void onStart() override;
    void onPhysicsStep() override;

    static void reflect(engine::TypeBuilder<BikeSkid>& t);

private:
    void placeMark(float scale);
};
