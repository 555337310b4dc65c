/*
 * Registers the command fields by name with the engine's type system. The class defines no
 * behaviour of its own, so a command keeps its value until a writer changes it.
 */
#include "kestrelrig/Scripts/controlHub.h"

void controlHub::reflect(engine::TypeBuilder<controlHub>& t) {
    t.field("Vertical", &controlHub::Vertical)
        .field("Horizontal", &controlHub::Horizontal)
        .field("VerticalMassShift", &controlHub::VerticalMassShift)
        .field("HorizontalMassShift", &controlHub::HorizontalMassShift)
        .field("ESPMode", &controlHub::ESPMode)
        .field("rearBrakeOn", &controlHub::rearBrakeOn)
        .field("restartBike", &controlHub::restartBike)
        .field("fullRestartBike", &controlHub::fullRestartBike)
        .field("reverse", &controlHub::reverse);
}
