/*
 * Turns doubles into display text, naming NaN and the infinities itself before snprintf is
 * reached.
 */
#include "engine/math/Numbers.h"

#include <cmath>
#include <cstdio>

namespace engine {

double roundHalfEven(double v) { return std::nearbyint(v); }  // default FE_TONEAREST is half-to-even

std::string formatWhole(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    double r = std::round(v);
    if (r == 0) r = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

std::string formatGeneral(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    if (v == 0) return "0";
    char buf[64];
    // 12.50 gives "12.5"; from eight whole digits on, %g changes to an exponent: 12345678 gives
    // "1.234568e+07".
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

}  // namespace engine
