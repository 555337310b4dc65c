#include "engine/input/Input.h"

#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// ASCII only, as std::tolower in the "C" locale the game runs in, but inline: names are looked
// up many times a frame.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// A name in lower case for the lookups game code makes many times a frame; short names need no
// allocation.
class LowerName {
public:
    explicit LowerName(std::string_view s) {
        if (s.size() <= sizeof(buffer_)) {
            for (size_t i = 0; i < s.size(); ++i) buffer_[i] = lowerAscii(s[i]);
            view_ = std::string_view(buffer_, s.size());
        } else {
            long_ = lower(s);
            view_ = long_;
        }
    }
    std::string_view view() const { return view_; }

private:
    char buffer_[32];
    std::string long_;
    std::string_view view_;
};

struct KeyAxis {
    const char* name;
    const char* positive[2];
    const char* negative[2];
};
constexpr KeyAxis kKeyAxes[] = {
    {"vertical", {"w", "up"}, {"s", "down"}},
    {"horizontal", {"d", "right"}, {"a", "left"}},
};

// Accumulated float steps land a hair short of the target; treating that hair as arrived keeps
// a held key's axis at exactly 1 after 1/3 s.
constexpr float kArriveSlack = 1e-5f;

float moveTowards(float v, float target, float step) {
    if (std::fabs(target - v) <= step + kArriveSlack) return target;
    return v + (target > v ? step : -step);
}

} // namespace

void Input::press(Button& b, bool down) {
    if (down && !b.raw) b.pressed = true;
    if (!down && b.raw) b.released = true;
    b.raw = down;
}

void Input::publish(Button& b) {
    b.held = b.raw;
    b.down = b.pressed;
    b.up = b.released;
    b.pressed = b.released = false;
}

void Input::setKey(std::string_view name, bool down) {
    std::string key = lower(name);
    auto it = keys_.find(key);
    if (it == keys_.end()) it = keys_.emplace(std::move(key), Button{}).first;
    press(it->second, down);
}

void Input::setAxisOverride(std::string_view axis, float value) { overrides_[lower(axis)] = value; }

void Input::clearAxisOverride(std::string_view axis) {
    auto it = overrides_.find(lower(axis));
    if (it != overrides_.end()) overrides_.erase(it);
}

void Input::setGamepadAxis(std::string_view axis, float value) {
    gamepad_[lower(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::setMousePosition(Vec2 pixels) { rawMouse_ = pixels; }

void Input::setMouseButton(int button, bool down) { press(mouseButtons_[button], down); }

void Input::setTouch(int fingerId, Vec2 pixels, bool down) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == fingerId; });
    if (down) {
        if (it != fingers_.end() && it->down) {
            it->position = pixels;
            return;
        }
        // Put down again before its lift was seen: a new touch, so it moves to the back.
        if (it != fingers_.end()) fingers_.erase(it);
        fingers_.push_back(Finger{fingerId, pixels, pixels, true, true});
        return;
    }
    if (it != fingers_.end() && it->down) {
        it->down = false;
        it->position = pixels;
    }
}

void Input::poll(float unscaledDt) {
    const float dt = std::max(unscaledDt, 0.0f);
    for (auto& [name, b] : keys_) publish(b);
    for (auto& [button, b] : mouseButtons_) publish(b);
    mouse_ = rawMouse_;

    touches_.clear();
    for (Finger& f : fingers_) {
        if (f.unreported) {
            // A tap that began and lifted since the last poll still shows Began now, Ended next frame.
            touches_.push_back(Touch{f.id, f.position, Vec2{0, 0}, Touch::Phase::Began});
            f.unreported = false;
        } else {
            const Vec2 delta = f.position - f.lastFrame;
            const Touch::Phase phase = !f.down ? Touch::Phase::Ended
                                       : (delta != Vec2{0, 0}) ? Touch::Phase::Moved
                                                               : Touch::Phase::Stationary;
            touches_.push_back(Touch{f.id, f.position, delta, phase});
            f.ended = !f.down;
        }
        f.lastFrame = f.position;
    }
    std::erase_if(fingers_, [](const Finger& f) { return f.ended; });

    for (const KeyAxis& a : kKeyAxes) {
        const float target = ((held(a.positive[0]) || held(a.positive[1])) ? 1.0f : 0.0f) -
                             ((held(a.negative[0]) || held(a.negative[1])) ? 1.0f : 0.0f);
        updateAxis(a.name, target, dt);
    }

    // Published in place: the same few names every frame, so no map node is made or freed.
    std::erase_if(axes_, [this](const auto& entry) {
        const std::string& name = entry.first;
        return !smoothed_.contains(name) && !gamepad_.contains(name) && !overrides_.contains(name);
    });
    auto publishAxis = [this](const std::string& name) {
        auto s = smoothed_.find(name);
        float v = s == smoothed_.end() ? 0.0f : s->second;
        auto pad = gamepad_.find(name);
        if (pad != gamepad_.end() && std::fabs(pad->second) > std::fabs(v)) v = pad->second;
        auto o = overrides_.find(name);
        if (o != overrides_.end()) v = o->second;
        auto it = axes_.find(name);
        if (it == axes_.end()) axes_.emplace(name, v);
        else it->second = v;
    };
    for (const auto& entry : smoothed_) publishAxis(entry.first);
    for (const auto& entry : gamepad_) publishAxis(entry.first);
    for (const auto& entry : overrides_) publishAxis(entry.first);
}

void Input::updateAxis(const std::string& axis, float target, float dt) {
    float& v = smoothed_[axis];
    if (target != 0.0f) {
        // Reversing snaps through zero instead of crawling back across it.
        if (v != 0.0f && (v > 0.0f) != (target > 0.0f)) v = 0.0f;
        v = moveTowards(v, target, kSensitivity * dt);
    } else {
        v = moveTowards(v, 0.0f, kGravity * dt);
    }
}

const Input::Button* Input::findKey(std::string_view name) const {
    auto it = keys_.find(LowerName(name).view());
    return it == keys_.end() ? nullptr : &it->second;
}

const Input::Button* Input::findMouse(int button) const {
    auto it = mouseButtons_.find(button);
    return it == mouseButtons_.end() ? nullptr : &it->second;
}

bool Input::held(std::string_view name) const {
    const Button* b = findKey(name);
    return b && b->held;
}

bool Input::getKey(std::string_view name) const { return held(name); }

bool Input::getKeyDown(std::string_view name) const {
    const Button* b = findKey(name);
    return b && b->down;
}

bool Input::getKeyUp(std::string_view name) const {
    const Button* b = findKey(name);
    return b && b->up;
}

float Input::getAxis(std::string_view axis) const {
    auto it = axes_.find(LowerName(axis).view());
    return it == axes_.end() ? 0.0f : it->second;
}

bool Input::getMouseButton(int button) const {
    const Button* b = findMouse(button);
    return b && b->held;
}

bool Input::getMouseButtonDown(int button) const {
    const Button* b = findMouse(button);
    return b && b->down;
}

bool Input::getMouseButtonUp(int button) const {
    const Button* b = findMouse(button);
    return b && b->up;
}

void Input::reset() {
    keys_.clear();
    mouseButtons_.clear();
    fingers_.clear();
    touches_.clear();
    smoothed_.clear();
    gamepad_.clear();
    axes_.clear();
}

void Input::beforePhysics(Runtime& rt) { poll(rt.time().unscaledDeltaTime); }
void Input::sceneReplaced(Runtime&) { reset(); }

} // namespace engine
