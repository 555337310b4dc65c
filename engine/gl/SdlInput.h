#pragma once
// The window's input backend: turns SDL keyboard, mouse, touch and game controller events into
// the virtual input's raw state. Key names are SDL's ("W", "2", "Right Shift", "Space").
//
// A game controller plays like the keyboard: the left stick is "Horizontal", the right trigger
// minus the left one is "Vertical", and its buttons press the keys the game bound to them
// (Input::setPadButtons) and a key of their own ("Pad a", Input::padKeyName); the stick pushed
// over holds "Pad stickleft" and the like (updateStickKeys). Keyboard keys act as the game keys the input's bindings say; the game
// controller is not rebound.
#include "engine/math/Types.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class Input;

class SdlInput {
public:
    static constexpr float kStickDeadZone = 0.15f;  // of full deflection

    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // `pointScale` turns window points into drawable pixels; `pixelSize` is the drawable size
    // (pointer y is flipped so the origin is at the bottom left). True when the event was input.
    bool handle(const SDL_Event& event, Input& input, Vec2 pointScale, Vec2 pixelSize);
    // Forgets what is held (the window lost focus, so no release events will come).
    void releaseAll(Input& input);

private:
    struct Held {
        bool keyboard = false;
        bool pad = false;
    };
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int32_t instance = -1;
        float leftTrigger = 0, rightTrigger = 0;  // 0..1
        float stickX = 0;                         // -1..1
        float stickY = 0;                         // -1..1, up positive
        // Which of "Pad stickleft/right/up/down" the stick holds down.
        bool leans[4] = {false, false, false, false};
    };

    void setKey(Input& input, const std::string& name, bool keyboard, bool down);
    void updatePadAxes(Input& input);
    // The left stick pushed well over holds a key per direction ("Pad stickup", ...), which menus
    // move by as by the d-pad; letting it back lets go, so one push is one move.
    void updateStickKeys(Input& input, Pad& pad);
    int fingerSlot(int64_t fingerId, bool allocate);

    // The stages of handle(), one a kind of event.
    void handleKey(const SDL_Event& e, Input& input);
    void handleMouse(const SDL_Event& e, Input& input, Vec2 pointScale, Vec2 pixelSize);
    void handleFinger(const SDL_Event& e, Input& input, Vec2 pixelSize);
    void addPad(const SDL_Event& e);
    void removePad(const SDL_Event& e, Input& input);
    void handlePadAxis(const SDL_Event& e, Input& input);
    void handlePadButton(const SDL_Event& e, Input& input);

    std::map<std::string, Held> held_;
    std::vector<Pad> pads_;
    struct Finger {
        int64_t sdlId = 0;
        bool used = false;
    };
    std::vector<Finger> fingers_;  // slot = the touch id the game sees, so ids stay small
};

}  // namespace engine
