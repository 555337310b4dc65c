#pragma once
// Two analogue dials in the lower right of the screen, drawn in the GUI pass: speed, and left of
// and above it the engine revolutions, each with a needle turned about the dial's centre. The
// bike is the scene object "rigid_bike"; the needle ranges come from a named preset.
#include "engine/core/Registry.h"
#include "engine/render/Texture.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <string>

class SpeedoMeter : public engine::Component {
    WHEELIE_COMPONENT(SpeedoMeter)
public:
    engine::TextureRef GUIDashboard;         // speed dial face
    engine::TextureRef dashboardArrow;       // needle of both dials: points right, turns about its left end
    float topSpeed = 0;                      // km/h at full needle travel
    float stopAngle = 0;                     // degrees, clockwise on screen, at a standstill
    float topSpeedAngle = 0;                 // degrees at topSpeed and above
    float speed = 0;                         // km/h, copied every physics step
    engine::TextureRef chronoTex;            // revolution dial face
    float topRPM = 0;                        // revolutions per minute at full needle travel
    float stopRPMAngle = 0;                  // degrees at zero revolutions
    float topRPMAngle = 0;                   // degrees at topRPM and above
    float RPM = 0;                           // copied every physics step
    engine::Ref<BikeController> linkToBike;  // the controller of "rigid_bike"

    void onStart() override;
    void onPhysicsStep() override;
    void onGui() override;

    // Applies the "sport" ranges when there is a bike to show.
    void findCurrentBike();
    // Applies the named preset at once, then looks the bike up again half a second later; any
    // other name changes nothing.
    engine::Routine SetSpeedometerSettings(std::string par);

    // Needle angle: from `stop` at zero to `top` at `full` and beyond.
    static float needleAngle(float value, float full, float stop, float top);

    static void reflect(engine::TypeBuilder<SpeedoMeter>& t);

private:
    BikeController* lookUpBike() const;
};
