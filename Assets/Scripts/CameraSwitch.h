#pragma once
// A screen button's action: switches the selected bike's view between its first two cameras.
#include "engine/core/Registry.h"

class CameraSwitch : public engine::Component {
    WHEELIE_COMPONENT(CameraSwitch)
public:
    int counter = 0;  // index of the camera the next call shows; alternates 0, 1, 0, ...

    // Deactivates all of the bike's cameras, then activates camera `counter`.
    void setcCameras();

    static void reflect(engine::TypeBuilder<CameraSwitch>& t);
};
