#pragma once
// The camera switch on the keyboard: `key` going down calls the `CameraSwitch` on the same object.
#include "engine/core/Registry.h"

#include <string>

class CameraSwitchKey : public engine::Component {
    WHEELIE_COMPONENT(CameraSwitchKey)
public:
    std::string key = "Tab";

    void onUpdate() override;

    static void reflect(engine::TypeBuilder<CameraSwitchKey>& t);
};
