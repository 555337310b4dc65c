#pragma once
// After a crash the screen says what happened and how to ride on: a short while after the selected
// bike crashes (long enough to see the fall) and until it is restarted, two centred lines in the
// GUI pass. Nothing shows while the game is stopped (pause, success, failure: their panels say it).
#include "engine/core/KeptComponent.h"
#include "engine/core/Registry.h"

#include <string>

class BikeController;

class CrashNotice : public engine::Component {
    WHEELIE_COMPONENT(CrashNotice)
public:
    float delay = 0.6f;  // s of game time from the crash to the message
    int fontSize = 34;   // px of the first line; the second is two thirds of it

    // Read by tests: what the message says now (empty when none shows).
    std::string headline, howToGoOn;

    void onUpdate() override;
    void onGui() override;

    static void reflect(engine::TypeBuilder<CrashNotice>& t);
    static std::string headlineFor(const BikeController& bike);

private:
    BikeController* bike();
    engine::KeptComponent<BikeController> bike_;
    float sinceCrash_ = -1;  // s since the crash; negative while riding
};
