/*
 * Sorts SDL events by type and hands each to a stage that updates an Input. Keyboard and
 * controller presses meet in setKey, where held_ remembers for each key name which of the two
 * holds it, so Input is told only of real changes. Stick and trigger values are stored in the
 * matching entry of pads_ first, and the stick's keys and both axes are worked out from there. A
 * finger press claims a slot in fingers_, which later motion and release look up. releaseAll drops
 * this remembered state but leaves controllers open.
 */
#include "engine/gl/SdlInput.h"

#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The key the game bound to a controller button, by SDL's name for the button.
const std::string* padKey(const Input& input, Uint8 button) {
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name ? input.padButtonKey(name) : nullptr;
}

// The game's mouse buttons: 0 left, 1 right, 2 middle.
int mouseButton(Uint8 sdl) {
    switch (sdl) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    // SDL counts from 1 with middle before right, so only the extra buttons follow by subtraction:
    // SDL's 4 becomes 3 and 5 becomes 4.
    default: return sdl - 1;
    }
}

// Raw 16384 is about half deflection and comes out as (0.5 - 0.15) / 0.85, about 0.41. The lowest
// raw value, -32768, divides to slightly below -1, hence the clamp.
float stick(Sint16 raw) {
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    if (std::fabs(v) < SdlInput::kStickDeadZone) return 0;
    // Rescaled so the value starts from 0 at the edge of the dead zone.
    return std::copysign((std::fabs(v) - SdlInput::kStickDeadZone) / (1 - SdlInput::kStickDeadZone), v);
}

}  // namespace

SdlInput::~SdlInput() {
    for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
}

// A key is down for the game while either source holds it. With W held by both keyboard and pad,
// letting go of one leaves the combined state unchanged, so nothing is sent until the other lets
// go too.
void SdlInput::setKey(Input& input, const std::string& name, bool keyboard, bool down) {
    Held& h = held_[name];
    const bool before = h.keyboard || h.pad;
    (keyboard ? h.keyboard : h.pad) = down;
    const bool after = h.keyboard || h.pad;
    if (before != after) input.setKey(name, after);
}

// Each axis takes the value furthest from zero among the pads. With no pads left both are sent as
// 0, which removePad relies on.
void SdlInput::updatePadAxes(Input& input) {
    float horizontal = 0, vertical = 0;
    for (const Pad& p : pads_) {
        if (std::fabs(p.stickX) > std::fabs(horizontal)) horizontal = p.stickX;
        const float v = p.rightTrigger - p.leftTrigger;
        if (std::fabs(v) > std::fabs(vertical)) vertical = v;
    }
    input.setGamepadAxis("Horizontal", horizontal);
    input.setGamepadAxis("Vertical", vertical);
}

void SdlInput::updateStickKeys(Input& input, Pad& pad) {
    constexpr float kPush = 0.6f, kLetGo = 0.4f;  // of full deflection, past the dead zone
    static const char* const kNames[4] = {"stickleft", "stickright", "stickup", "stickdown"};
    const float along[4] = {-pad.stickX, pad.stickX, pad.stickY, -pad.stickY};
    for (int i = 0; i < 4; ++i) {
        // Two thresholds keep a stick hovering near one of them from pressing repeatedly: 0.65
        // presses, falling back to 0.5 still holds, and 0.35 lets go. Directions are judged
        // separately, so a diagonal can hold two keys.
        const bool held = pad.leans[i] ? along[i] > kLetGo : along[i] > kPush;
        if (held == pad.leans[i]) continue;
        pad.leans[i] = held;
        setKey(input, Input::padKeyName(kNames[i]), false, held);
    }
}

// Free slots are reused before the vector grows. With fingers in slots 0 and 1, lifting the first
// and pressing another gives the newcomer 0 while the second keeps 1.
int SdlInput::fingerSlot(int64_t fingerId, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].used && fingers_[i].sdlId == fingerId) return static_cast<int>(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingers_[i].used) {
            fingers_[i] = {fingerId, true};
            return static_cast<int>(i);
        }
    fingers_.push_back({fingerId, true});
    return static_cast<int>(fingers_.size() - 1);
}

void SdlInput::handleKey(const SDL_Event& e, Input& input) {
    // Auto-repeat also arrives as SDL_KEYDOWN and would reach notePhysicalKeyDown again while the
    // key is merely held.
    if (e.key.repeat) return;
    const char* name = SDL_GetKeyName(e.key.keysym.sym);
    if (!name || !*name) return;
    const bool down = e.type == SDL_KEYDOWN;
    if (down) input.notePhysicalKeyDown(name);
    if (const std::string game = input.bindings().gameKey(name); !game.empty()) setKey(input, game, true, down);
}

void SdlInput::handleMouse(const SDL_Event& e, Input& input, Vec2 pointScale, Vec2 pixelSize) {
    const bool motion = e.type == SDL_MOUSEMOTION;
    if ((motion ? e.motion.which : e.button.which) == SDL_TOUCH_MOUSEID) return;  // touches arrive as touches
    const Sint32 x = motion ? e.motion.x : e.button.x;
    const Sint32 y = motion ? e.motion.y : e.button.y;
    // With a scale of 2 and a height of 1200 pixels, window y 100 becomes 1200 - 200 = 1000.
    input.setMousePosition({static_cast<float>(x) * pointScale.x, pixelSize.y - static_cast<float>(y) * pointScale.y});
    if (!motion) input.setMouseButton(mouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
}

void SdlInput::handleFinger(const SDL_Event& e, Input& input, Vec2 pixelSize) {
    // Finger positions are fractions of the touch surface, taken as the window.
    const Vec2 p(e.tfinger.x * pixelSize.x, (1 - e.tfinger.y) * pixelSize.y);
    const bool down = e.type != SDL_FINGERUP;
    // Only a press may claim a slot, so motion or release of a finger that releaseAll forgot gets
    // -1 and is dropped.
    const int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
    if (slot < 0) return;
    input.setTouch(slot, p, down);
    if (!down) fingers_[static_cast<size_t>(slot)].used = false;
}

void SdlInput::addPad(const SDL_Event& e) {
    SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
    // The added event carries a device index, but later events name the controller by instance id,
    // so that is what gets stored.
    if (c) pads_.push_back(Pad{c, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))});
}

void SdlInput::removePad(const SDL_Event& e, Input& input) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == e.cdevice.which; });
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->controller);
    // Centring the stick makes updateStickKeys let go of its direction keys. That needs the entry,
    // so it comes before the erase; updatePadAxes comes after, to leave this pad out.
    it->stickX = it->stickY = 0;
    updateStickKeys(input, *it);
    pads_.erase(it);
    // Whatever that controller held is let go.
    for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        if (const std::string* k = padKey(input, b)) setKey(input, *k, false, false);
        if (const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b)))
            setKey(input, Input::padKeyName(name), false, false);
    }
    updatePadAxes(input);
}

void SdlInput::handlePadAxis(const SDL_Event& e, Input& input) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == e.caxis.which; });
    if (it == pads_.end()) return;
    const float trigger = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, 0.0f, 1.0f);
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) it->stickX = stick(e.caxis.value);
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) it->stickY = -stick(e.caxis.value);  // SDL's y points down
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        updateStickKeys(input, *it);
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) it->leftTrigger = trigger;
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) it->rightTrigger = trigger;
    updatePadAxes(input);
}

void SdlInput::handlePadButton(const SDL_Event& e, Input& input) {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    if (const char* name =
            SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
        setKey(input, Input::padKeyName(name), false, down);
    if (const std::string* k = padKey(input, e.cbutton.button)) setKey(input, *k, false, down);
}

// True tells that the event's type belongs here, even when its stage dropped it, as with a key
// repeat.
bool SdlInput::handle(const SDL_Event& e, Input& input, Vec2 pointScale, Vec2 pixelSize) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(e, input); return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: handleMouse(e, input, pointScale, pixelSize); return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: handleFinger(e, input, pixelSize); return true;
    case SDL_CONTROLLERDEVICEADDED: addPad(e); return true;
    case SDL_CONTROLLERDEVICEREMOVED: removePad(e, input); return true;
    case SDL_CONTROLLERAXISMOTION: handlePadAxis(e, input); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: handlePadButton(e, input); return true;
    default: return false;
    }
}

void SdlInput::releaseAll(Input& input) {
    // No releases are sent from here, as input.reset() follows. A late release of a forgotten key
    // then finds no change and sends nothing.
    held_.clear();
    for (Finger& f : fingers_) f.used = false;
    for (Pad& p : pads_) p = Pad{p.controller, p.instance};
    input.reset();
}

}  // namespace engine
