#pragma once
// One graphic of the retained UI as the renderer draws it.
#include "engine/math/Color.h"
#include "engine/math/Rect.h"

#include <string>

namespace engine {

struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Rect rect;             // pixels, origin bottom-left
    Color color;           // with the canvas groups' alpha applied
    std::string texture;   // image: texture asset name, empty = solid colour
    float fillAmount = 1;  // image: 0..1
    int fillMethod = 0;    // image: 0 none, 1 horizontal, 2 vertical, 3 radial360
    std::string text;      // text
    float fontSize = 0;    // text: pixels
    int alignment = 0;     // text: 0 left, 1 centre, 2 right
};

}  // namespace engine
