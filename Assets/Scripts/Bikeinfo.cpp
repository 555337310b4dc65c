/*
 * Publishes a bike's garage figures by name and checks them, returning the first broken rule as
 * text.
 */
#include "Scripts/Bikeinfo.h"

#include <cmath>

void Bikeinfo::reflect(engine::TypeBuilder<Bikeinfo>& t) {
    t.field("Topspeed", &Bikeinfo::Topspeed)
        .field("Acceleration", &Bikeinfo::Acceleration)
        .field("Handling", &Bikeinfo::Handling)
        .field("Break", &Bikeinfo::Break)
        .field("price", &Bikeinfo::price);
}

std::string Bikeinfo::validate() const {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    for (float bar : {Topspeed, Acceleration, Handling, Break})
        if (!(bar >= 0 && bar <= 1))
            return "Bikeinfo bars (Topspeed, Acceleration, Handling, Break) must be within 0..1";
    // The cap keeps the price within a 32-bit integer.
    if (!(price >= 0) || price != std::floor(price) || price > 2e9f)
        return "Bikeinfo price must be a whole number of coins, 0 or more";
    return {};
}
