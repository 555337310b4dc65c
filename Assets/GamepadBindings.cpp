/*
 * Passes the input system one table that pairs pad button names with key names.
 */
#include "GamepadBindings.h"

#include "engine/input/Input.h"

void registerGamepadBindings(engine::Input& input) {
    input.setPadButtons({
        {"a", "2"},
        {"b", "X"},
        {"y", "R"},
        {"x", "C"},
        {"rightshoulder", "Z"},
        {"leftshoulder", "F"},
        {"dpdown", "V"},
    });
}
