#pragma once
// Garage statistics of one bike, set in the scene and never changed at run time.
#include "engine/core/Registry.h"

class Bikeinfo : public engine::Component {
    WHEELIE_COMPONENT(Bikeinfo)
public:
    float Topspeed = 0;      // bar fill 0..1
    float Acceleration = 0;  // bar fill 0..1
    float Handling = 0;      // bar fill 0..1
    float Break = 0;         // braking bar fill 0..1
    float price = 0;         // coins; a whole number (the garage shows and parses it as an integer)

    std::string validate() const override;
    static void reflect(engine::TypeBuilder<Bikeinfo>& t);
};
