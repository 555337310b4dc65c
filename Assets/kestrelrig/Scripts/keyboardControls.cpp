#include "kestrelrig/Scripts/keyboardControls.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

#include <algorithm>

void keyboardControls::reflect(engine::TypeBuilder<keyboardControls>& t) {
    t.field("ctrlHub", &keyboardControls::ctrlHub).field("outsideControls", &keyboardControls::outsideControls);
}

void keyboardControls::onStart() {
    ctrlHub = find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
}

float keyboardControls::ramp(float value, bool up, bool down) {
    if (up) value = std::min(value + kLeanStep, 1.0f);
    if (down) value = std::max(value - kLeanStep, -1.0f);
    if (!up && !down) value = 0;
    return value;
}

void keyboardControls::onUpdate() {
    controlHub* hub = outsideControls.get();
    if (!hub) return;
    const engine::Input& in = runtime().system<engine::Input>();
    const bool fullThrottleKey = in.getKey("2");

    if (!fullThrottleKey) {
        const float axis = in.getAxis("Vertical");
        // Braking passes unchanged; only the positive side is scaled down.
        hub->Vertical = axis < 0 ? axis : axis / kAxisDivisor;
    }
    hub->Horizontal = in.getAxis("Horizontal");
    if (fullThrottleKey) {
        wheelieHeldStep();
        hub->Vertical = 1;
    } else {
        wheelieEndStep();
    }

    hub->VerticalMassShift = ramp(hub->VerticalMassShift, in.getKey("F"), in.getKey("V"));
    hub->HorizontalMassShift = ramp(hub->HorizontalMassShift, in.getKey("E"), in.getKey("Q"));
    if (in.getKeyDown("Z")) hub->ESPMode = !hub->ESPMode;
    hub->rearBrakeOn = in.getKey("X");
    hub->restartBike = in.getKey("R");
    hub->fullRestartBike = in.getKey("Right Shift");
    if (in.getKeyDown("C")) {
        hub->reverse = true;
        reverseIndicatorStep();
    } else {
        hub->reverse = false;
    }
}

void keyboardControls::wheelieHeldStep() {}
void keyboardControls::wheelieEndStep() {}
void keyboardControls::reverseIndicatorStep() {}
