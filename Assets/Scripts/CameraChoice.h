#pragma once
// The player's choice of bike camera, beside the `CameraSwitch` on the bike: `key` going down
// calls the switch, the camera shown is stored, and the next ride starts with it (the switch then
// goes on from there, as if it had just chosen it).
#include "engine/core/KeptComponent.h"
#include "engine/core/Registry.h"

#include <string>

class BikeController;

class CameraChoice : public engine::Component {
    WHEELIE_COMPONENT(CameraChoice)
public:
    std::string key = "Tab";

    void onStart() override;
    void onUpdate() override;
    void onLateUpdate() override;

    static void reflect(engine::TypeBuilder<CameraChoice>& t);

private:
    BikeController* bike();
    engine::KeptComponent<BikeController> bike_;  // the controller beside this
    int shown_ = -1;  // the bike camera active at the last look; -1: none (the chase camera)
};
