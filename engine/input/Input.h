#pragma once
// Virtual input: backends (a window, or scripted input in headless runs) feed raw events between
// frames, poll() turns them into one frame's stable state, and the game reads named keys and axes.
// Key and axis names compare case-insensitively.
#include "engine/core/System.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/KeyBindings.h"
#include "engine/input/KeyName.h"
#include "engine/math/Types.h"

namespace engine {

class Runtime;

struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended };
    int fingerId = 0;
    Vec2 position{0, 0};       // pixels, origin bottom-left
    Vec2 deltaPosition{0, 0};  // pixels moved since the last frame
    Phase phase = Phase::Began;
};

struct InputEvent;

class Input : public System {
public:
    Input() = default;
    // The published axes point into this object's own maps.
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Pointer positions are clamped to this many pixels from the origin (and NaN read as 0), so
    // whatever a backend or script feeds, the game only ever sees finite positions.
    static constexpr float kMaxPixels = 1e6f;
    // Distinct axis names a device may feed; the game reads two. Further names are dropped.
    static constexpr size_t kMaxAxisNames = 64;

    // Polls at the start of the frame; a new scene starts with nothing held.
    void beforePhysics(Runtime& rt) override;
    void sceneReplaced(Runtime& rt) override;

    // Axis smoothing rates, units per second.
    static constexpr float kSensitivity = 3.0f;
    static constexpr float kGravity = 3.0f;

    // --- fed by a backend, between frames ---
    void setKey(std::string_view name, bool down);
    // Scripted value that replaces the axis (no smoothing) until set again or cleared.
    void setAxisOverride(std::string_view axis, float value);
    void clearAxisOverride(std::string_view axis);
    // Stick value -1..1; wins over the key value when its magnitude is larger.
    void setGamepadAxis(std::string_view axis, float value);
    // An on-screen control's value -1..1 for an axis, combined like a gamepad stick. It holds
    // until set again, so a finger resting on a touch stick keeps the axis deflected.
    void setTouchControlAxis(std::string_view axis, float value);
    void setMousePosition(Vec2 pixels);
    void setMouseButton(int button, bool down);
    void setTouch(int fingerId, Vec2 pixels, bool down);

    // Every feed above (and reset()) is reported here first, as it arrives: replays record it.
    void setRecorder(std::function<void(const InputEvent&)> recorder) { recorder_ = std::move(recorder); }
    // While muted, feeds are dropped: a replay shown in a window ignores the devices.
    void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // Which physical keyboard key acts as which game key (the window's backend applies them), and
    // the file they are kept in (empty: not kept). The settings' controls page changes them.
    void setBindings(KeyBindings bindings, std::filesystem::path file = {}) {
        bindings_ = std::move(bindings);
        bindingsFile_ = std::move(file);
    }
    KeyBindings& bindings() { return bindings_; }
    const KeyBindings& bindings() const { return bindings_; }
    const std::filesystem::path& bindingsFile() const { return bindingsFile_; }
    // A physical keyboard key went down, by its own name, whatever it is bound to.
    void notePhysicalKeyDown(std::string_view name) { physicalPending_ = std::string(name); }

    // While keys are held back (an advertisement covers the game) the game reads no key, no key
    // edge and no axis; pointers still reach the UI. Letting go takes effect at the next poll,
    // so the frame that ends the hold shows nothing either; a key still down then reads as held.
    void holdBackKeys(bool hold) {
        if (hold) keysHeldBack_ = true;
        keysHoldWanted_ = hold;
    }
    bool keysHeldBack() const { return keysHeldBack_; }
    // The one reader past the hold: the advertisement itself, whose close button the keys and
    // the pad reach while nothing of them reaches the game.
    bool getKeyDownPastHold(std::string_view name) const;

    // --- once at the start of a frame ---
    void poll(float unscaledDt);

    // --- read by the game: this frame's state, unchanged until the next poll ---
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    float getAxis(std::string_view axis) const;
    Vec2 mousePosition() const { return mouse_; }
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    // The physical key that went down since the last frame, by its own name; empty if none.
    const std::string& physicalKeyDown() const { return keysHeldBack_ ? kNoKey : physicalDown_; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // The primary pointer is the left mouse button or the first touch of the list: this frame's
    // press of either, and where it is (the mouse wins when both went down in the same frame).
    bool primaryPointerDown() const;
    Vec2 primaryPointerPosition() const;
    // True once any touch has been seen since this input was made (a reset does not forget it).
    bool touchSeen() const { return touchSeen_; }

    // Releases everything the devices fed and zeroes the axes, without edges. Scripted overrides
    // are kept (they hold until set again) and apply again from the next poll.
    void reset();

    // Game controller buttons, by SDL's names ("a", "b", "x", "y", "leftshoulder", "dpdown", ...),
    // and the key each presses; the game sets them. Unbound buttons press nothing.
    void setPadButtons(std::map<std::string, std::string, std::less<>> keysByButton) {
        padButtons_ = std::move(keysByButton);
    }
    // The key a controller button also presses of its own, whatever the game bound to it:
    // "Pad " and SDL's name ("Pad a", "Pad dpup", "Pad start"). Menus read these.
    static std::string padKeyName(std::string_view button) { return "Pad " + std::string(button); }
    // A controller button as a script or a test presses it: its own key and the bound key.
    void setPadButton(std::string_view button, bool down) {
        setKey(padKeyName(button), down);
        if (const std::string* k = padButtonKey(button)) setKey(*k, down);
    }
    // The key bound to `button`; null when none.
    const std::string* padButtonKey(std::string_view button) const {
        auto it = padButtons_.find(button);
        return it == padButtons_.end() ? nullptr : &it->second;
    }

private:
    // Raw state plus the edges seen since the last poll, and the state poll() published.
    struct Button {
        bool raw = false;
        bool pressed = false;   // went down since the last poll
        bool released = false;  // went up since the last poll
        bool held = false;
        bool down = false;
        bool up = false;
        bool queued = false;  // listed in changed_ for the next poll
    };
    struct Finger {
        int id = 0;
        Vec2 position{0, 0};
        Vec2 lastFrame{0, 0};  // position published in the last frame
        bool down = true;
        bool unreported = true;  // has not shown as Began yet
        bool ended = false;      // showed as Ended, gone from the next frame
    };
    using ButtonMap = std::map<std::string, Button, std::less<>>;
    using AxisMap = std::map<std::string, float, std::less<>>;
    // Where a published axis gets its value from (null: that device has none for it).
    struct AxisSources {
        std::string_view name;  // the published entry's
        float* out = nullptr;
        const float* keys = nullptr;
        const float* gamepad = nullptr;
        const float* touch = nullptr;
        const float* override = nullptr;
    };

    static void press(Button& b, bool down);
    static void publish(Button& b);
    const Button* findKey(std::string_view name) const {
        // Most names asked for were never fed; those mostly miss the known keys' bits.
        return keyBits_ & keyNameBit(name) ? searchKey(name) : nullptr;
    }
    const Button* searchKey(std::string_view name) const;
    // One of 64 bits from a name's length and first letter, the same for any case of it.
    static uint64_t keyNameBit(std::string_view name) {
        const unsigned first = name.empty() ? 0u : static_cast<unsigned char>(lowerAscii(name[0]));
        return uint64_t{1} << ((first + name.size() * 7) % 64);
    }
    const Button* findMouse(int button) const;
    bool held(std::string_view name) const;
    static void updateAxis(float& value, float target, float dt);
    static bool isKeyAxis(std::string_view name);
    void setAxisValue(AxisMap& map, std::string_view axis, float value);
    void publishAxes();

    // False when the feed is to be dropped; reports it to the recorder otherwise.
    bool accept(const InputEvent& event);

    KeyBindings bindings_;
    std::filesystem::path bindingsFile_;
    std::string physicalPending_, physicalDown_;
    static inline const std::string kNoKey;
    std::function<void(const InputEvent&)> recorder_;
    bool muted_ = false;
    bool keysHeldBack_ = false, keysHoldWanted_ = false;
    ButtonMap keys_;
    // The same keys in the order they came, for looking up a few of them without the tree.
    static constexpr size_t kListedKeys = 16;
    std::vector<std::pair<std::string_view, Button*>> keyList_;
    uint64_t keyBits_ = 0;  // a bit of each key's name (see keyNameBit): a clear bit means no key
    // Keys whose state the next poll changes: keys fed since the last poll and keys showing an
    // edge. Poll touches only these, so a script naming thousands of keys costs nothing per frame.
    std::vector<Button*> changed_;
    std::vector<Button*> publishing_;  // poll's copy of changed_, kept to reuse its memory
    std::map<int, Button> mouseButtons_;
    std::vector<Finger> fingers_;  // in finger-down order
    std::vector<Touch> touches_;
    Vec2 rawMouse_{0, 0};
    Vec2 mouse_{0, 0};
    bool touchSeen_ = false;
    // The keys of the key-driven axes, looked up again only when keys come or go.
    const Button* axisKeys_[2][4] = {};
    uint64_t keysVersion_ = 1, axisKeysVersion_ = 0;
    float keyAxes_[2] = {0, 0};  // key-driven values of "vertical" and "horizontal"
    AxisMap gamepad_;
    AxisMap touchControls_;
    AxisMap overrides_;
    AxisMap axes_;  // published values
    // The sources of every published axis, kept until axis names come or go.
    std::vector<AxisSources> published_;
    uint64_t axisNamesVersion_ = 1, publishedVersion_ = 0;
    std::map<std::string, std::string, std::less<>> padButtons_;
};

}  // namespace engine
