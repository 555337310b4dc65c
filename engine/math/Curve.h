#pragma once
// Keyframed curve of one value over time, as tuned in the game's data (engine sound pitch over
// speed, for example).
#include <vector>

namespace engine {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key, value per unit time
    float outTangent = 0;  // slope leaving the key, value per unit time
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);

    // Cubic Hermite between neighbouring keys; the end values hold outside the keys. An empty
    // curve gives 0. An infinite tangent makes the segment a step holding the left value.
    float evaluate(float t) const;

    const std::vector<CurveKey>& keys() const { return keys_; }
    void setKeys(std::vector<CurveKey> keys);

private:
    std::vector<CurveKey> keys_;  // sorted by time
};

}  // namespace engine
