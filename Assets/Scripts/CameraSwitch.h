#pragma once
// A screen button's action: switches the selected bike's view between its first two cameras.
// The camera switched to is stored, so the next ride starts with the same view.
#include "engine/core/Registry.h"

class CameraSwitch : public engine::Component {
    WHEELIE_COMPONENT(CameraSwitch)
public:
    int counter = 0;  // index of the camera the next call shows; alternates 0, 1, 0, ...

    // Deactivates all of the bike's cameras, then activates camera `counter`.
    void setcCameras();

    // Shows the stored camera, if any, as if the switch had just chosen it.
    void onStart() override;

    static void reflect(engine::TypeBuilder<CameraSwitch>& t);
};
