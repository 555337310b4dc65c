#pragma once

namespace engine {

// Axis-aligned rectangle: (x, y) is its corner with the smallest coordinates.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    bool contains(float px, float py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
    bool operator==(const Rect&) const = default;
};

}  // namespace engine
