#pragma once
// A test vehicle that drives off once Space is pressed and keeps its rear wheels driven.
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsWheel.h"

class carScript : public engine::Component {
    WHEELIE_COMPONENT(carScript)
public:
    engine::Ref<engine::PhysicsWheel> wheelRR;  // rear right
    engine::Ref<engine::PhysicsWheel> wheelRL;  // rear left
    int enginePower = 0;                        // N·m of motor torque on each rear wheel
    bool go = false;                            // started; stays on

    void onUpdate() override;

    static void reflect(engine::TypeBuilder<carScript>& t);
};
