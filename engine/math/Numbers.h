#pragma once
// Number texts and rounding shared by the game's displays.
#include <string>

namespace engine {

// Rounded to the nearest whole number, no decimal point ("150", "-3").
std::string formatWhole(double v);
// Up to 7 significant digits, no trailing zeros or decimal point ("150", "12.5").
std::string formatGeneral(double v);
// Round half to even (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);

}  // namespace engine
