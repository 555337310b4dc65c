#pragma once
// The rider's commands, shared by the input components that write them and the bike, rider,
// cameras and ride manager that read them. One per ride scene, on the object "gameScenario".
#include "engine/core/Registry.h"

class controlHub : public engine::Component {
    WHEELIE_COMPONENT(controlHub)
public:
    float Vertical = 0;             // -1..1: throttle when positive, front brake when negative; > 0.9 is full throttle
    float Horizontal = 0;           // -1..1: steering, positive to the right
    float VerticalMassShift = 0;    // -1..1: rider lean along the bike, positive forward
    float HorizontalMassShift = 0;  // -1..1: rider lean across the bike, positive to the right
    bool ESPMode = false;           // stability assist
    bool rearBrakeOn = false;
    bool restartBike = false;      // restart request, honoured while the bike is on the ground
    bool fullRestartBike = false;  // with a restart: first move the bike to the fixed start pose
    bool reverse = false;          // request to switch between forward and reverse drive

    static void reflect(engine::TypeBuilder<controlHub>& t);
};
