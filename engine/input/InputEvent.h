#pragma once
// One raw input feed (a key, an axis, the mouse, a finger, a release of everything), as a
// backend or a script gave it to the virtual input between frames. Recorded in this form,
// a ride's input can be fed again exactly: replays keep these per frame.
#include "engine/core/Json.h"
#include "engine/math/Types.h"

#include <string>

namespace engine {

class Input;

struct InputEvent {
    enum class Kind { Key, AxisOverride, ClearAxisOverride, GamepadAxis, MousePosition, MouseButton, Touch, Reset };
    Kind kind = Kind::Key;
    std::string name;     // key or axis
    bool down = false;    // key, mouse button, touch
    float value = 0;      // axis
    Vec2 position{0, 0};  // mouse, touch: pixels from the bottom left
    int id = 0;           // mouse button or finger

    bool operator==(const InputEvent&) const = default;
};

// Feeds the event to the input as its backend would.
void feed(Input& input, const InputEvent& event);

// Compact JSON arrays: ["key", "W", 1], ["axis", "Vertical", 0.5], ["clear", "Vertical"],
// ["pad", "Horizontal", -1], ["mouse", x, y], ["button", 0, 1], ["touch", id, x, y, 1], ["reset"].
Json toJson(const InputEvent& event);
// Throws std::invalid_argument saying what was wrong.
InputEvent inputEventFromJson(const Json& j);

}  // namespace engine
