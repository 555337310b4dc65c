#include "engine/physics/WheelFrictionCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Rise: cubic Hermite from (0, 0) to (extremumSlip, extremumValue) with a flat tangent at the peak
// and a starting slope of twice the secant, so small slips already grip (the slip stiffness of the
// tyre is 2·extremumValue/extremumSlip). Fall: Hermite with flat tangents at both ends.
float WheelFrictionCurve::evaluate(float slip) const {
    const float x = std::fabs(slip);
    if (!(x > 0)) return 0;  // also catches NaN
    const float k = std::max(stiffness, 0.0f);
    const float ve = std::max(extremumValue, 0.0f);
    const float va = std::max(asymptoteValue, 0.0f);
    float value;
    if (x < extremumSlip) {
        const float t = x / extremumSlip;
        const float t2 = t * t, t3 = t2 * t;
        value = (t3 - 2 * t2 + t) * (2 * ve) + (-2 * t3 + 3 * t2) * ve;
    } else if (x < asymptoteSlip) {
        const float t = (x - extremumSlip) / (asymptoteSlip - extremumSlip);
        value = ve + (va - ve) * (t * t * (3 - 2 * t));
    } else {
        value = va;  // also a badly ordered curve (asymptoteSlip <= extremumSlip): a step down
    }
    return value * k;
}

float WheelFrictionCurve::peak() const {
    return std::max(std::max(extremumValue, asymptoteValue), 0.0f) * std::max(stiffness, 0.0f);
}

bool WheelFrictionCurve::valid() const {
    return extremumSlip > 0 && asymptoteSlip > extremumSlip && extremumValue >= 0 && asymptoteValue >= 0 &&
           std::isfinite(stiffness);
}

}  // namespace engine
