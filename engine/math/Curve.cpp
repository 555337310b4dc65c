#include "engine/math/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

Curve::Curve(std::vector<CurveKey> keys) { setKeys(std::move(keys)); }

void Curve::setKeys(std::vector<CurveKey> keys) {
    // Stable so keys sharing a time keep their authored order (a jump at that time).
    std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& l, const CurveKey& r) { return l.time < r.time; });
    keys_ = std::move(keys);
}

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    // Written so a NaN time falls to the first value rather than spreading.
    if (!(t > keys_.front().time)) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;

    // First key later than t; t is strictly inside the keys, so both neighbours exist.
    const auto right =
        std::upper_bound(keys_.begin(), keys_.end(), t, [](float time, const CurveKey& k) { return time < k.time; });
    const CurveKey& k1 = *right;
    const CurveKey& k0 = *(right - 1);

    const float span = k1.time - k0.time;
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

    const float s = (t - k0.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

}  // namespace engine
