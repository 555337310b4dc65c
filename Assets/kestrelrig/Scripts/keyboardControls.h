#pragma once
// Keyboard (and anything the input layer maps onto the same keys and axes) into the control hub,
// every frame. The wheelie meter hooks into the same frame update around the full-throttle key.
#include "engine/core/KeptComponent.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "kestrelrig/Scripts/controlHub.h"

class BikeController;

class keyboardControls : public engine::Component {
    WHEELIE_COMPONENT(keyboardControls)
public:
    void onStart() override;
    void onUpdate() override;

    static void reflect(engine::TypeBuilder<keyboardControls>& t);

    // The keyboard axis alone stays below the bike's full-throttle threshold of 0.9.
    static constexpr float kAxisDivisor = 1.112f;
    static constexpr float kLeanStep = 0.1f;  // per frame: a full lean takes 10 frames

    // The colour of the wheelie counter at the end of a wheelie, by the counter.
    static engine::Color counterColour(int distance);

private:
    // Wheelie meter hook points: while the full-throttle key is held, when it is not (also when
    // a held wheelie comes down or crashes), and when the reverse key went down.
    void wheelieHeldStep();
    void wheelieEndStep();
    void reverseIndicatorStep();
    void showPrompt(bool shown);  // "WHEELIE! keep holding 2"
    static bool frontWheelUp(const BikeController& c);
    bool counts(const BikeController& c, const controlHub& hub) const;  // a frame of a real wheelie

    static float ramp(float value, bool up, bool down);
    engine::SceneObject* selectedBike() const;
    engine::KeptComponent<BikeController> bike_;  // the selected bike's controller

    int distance = 0;   // the running wheelie counter, in frames (may carry over)
    bool once = false;  // a wheelie is in progress: the front wheel lifted with key 2 held

    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;
};
