#pragma once
// The player's choice of bike camera, beside the `CameraSwitch` on the bike: `key` going down
// calls the switch, the camera shown is stored, and the next ride starts with it (the switch then
// goes on from there, as if it had just chosen it). While the bike lies crashed its own cameras
// step aside for the chase camera, which frames the bike and the rider, and come back with the
// restart. The first wheelie of a ride offers the side view for a few seconds.
#include "engine/core/KeptComponent.h"
#include "engine/core/Registry.h"

#include <string>

class BikeController;
class controlHub;

class CameraChoice : public engine::Component {
    WHEELIE_COMPONENT(CameraChoice)
public:
    std::string key = "Tab";

    void onStart() override;
    void onUpdate() override;
    void onLateUpdate() override;
    void onGui() override;

    float offerSeconds = 4;  // how long the side view is offered
    // Read by tests: the offer shown now (empty when none).
    std::string offer;

    static void reflect(engine::TypeBuilder<CameraChoice>& t);

private:
    BikeController* bike();
    engine::KeptComponent<BikeController> bike_;  // the controller beside this
    void stepAsideForCrash(BikeController& b);
    bool wheelieKeyHeld() const;
    engine::Ref<controlHub> hub_;
    void offerSideView(const BikeController& b);

    int shown_ = -1;           // the bike camera active at the last look; -1: none (the chase camera)
    int hiddenForCrash_ = -1;  // the bike camera put away while the bike lies crashed
    bool offered_ = false;     // the side view has been offered in this ride
    float offerLeft_ = 0;      // s the offer still shows
};
