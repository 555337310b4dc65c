#pragma once
// A scripted input of a run: a JSON array of timed actions, applied at the start of the frame
// named by "frame" (0-based), before input is polled.
//   {"frame": 10, "key": "2", "down": true}            held until a matching "down": false
//   {"frame": 10, "pad": "dpdown", "down": true}       a game controller button (SDL's name)
//   {"frame": 10, "axis": "Horizontal", "value": -1}   overrides the axis until set again
//   {"frame": 30, "click": "Button_R"}                  pointer down and up on a UI object
//   {"frame": 5, "pointer": "down", "x": 900, "y": 80, "id": 0}   ("drag", "up"; id -1 = mouse)
//   {"frame": 40, "call": "GameManager.Pause"}          a registered method, first active owner
//   {"frame": 50, "scene": "GamePlay"}                  load a scene
#include "engine/core/Json.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace app {

struct ScriptAction {
    enum class Kind { Key, Pad, Axis, Click, Pointer, Call, Scene };
    long long frame = 0;
    Kind kind = Kind::Key;
    std::string name;    // key, pad button, axis, object, "Type.Method" or scene
    bool down = false;   // key, pad
    float value = 0;     // axis
    std::string phase;   // pointer: down, drag, up
    float x = 0, y = 0;  // pointer, pixels from the bottom left
    int id = -1;         // pointer
};

class InputScript {
public:
    // More than an hour of play with an action every frame.
    static constexpr size_t kMaxActions = 250000;
    // A frame's actions run in that frame; a call looks through every component, so thousands on
    // one frame would stall it for seconds. A ride needs a few.
    static constexpr size_t kMaxActionsPerFrame = 64;

    InputScript() = default;
    // Throws UsageError naming the file, the entry and what was wrong.
    static InputScript load(const std::filesystem::path& file);
    static InputScript parse(const engine::Json& actions, const std::string& label);

    // Applies the actions of `frame` to the runtime (input layer, UI, calls, scene loads).
    void apply(long long frame, engine::Runtime& runtime) const;
    const std::vector<ScriptAction>& actions() const { return actions_; }

private:
    std::vector<ScriptAction> actions_;  // sorted by frame, stable
};

}  // namespace app
