#pragma once
#include "engine/math/Types.h"

namespace engine {

// A half-line: from `origin` along `direction` (unit length).
struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};

    Vec3 at(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
