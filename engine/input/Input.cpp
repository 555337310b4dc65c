/*
 * Gathers raw key, pointer and axis feeds as they arrive and turns them into one steady state per
 * frame. The setters change raw values and pending edges; poll() then publishes the queued keys,
 * the mouse buttons and the touches, moves the key-driven axes, and has publishAxes merge these
 * with sticks, on-screen controls and overrides. A feed therefore shows in the getters only after
 * the next poll. Keys and axes are reached through pointers into std::map nodes, and two version
 * counters tell when those pointers must be looked up again.
 */
#include "engine/input/Input.h"

#include "engine/core/Runtime.h"
#include "engine/input/InputEvent.h"
#include "engine/input/KeyName.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

std::string lower(std::string_view s) { return lowerKeyName(s); }

// A name in lower case for the lookups game code makes many times a frame; short names need no
// allocation.
class LowerName {
public:
    // The view points into this object's own buffer or string, so it must not outlive the object,
    // and a copy's view would still point into the original.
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

// `name` equals `lowered` (already lower case) when both are lowered.
bool sameName(std::string_view name, std::string_view lowered) {
    if (name.size() != lowered.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lowerAscii(name[i]) != lowered[i]) return false;
    return true;
}

struct KeyAxis {
    const char* name;
    const char* positive[2];
    const char* negative[2];
};
// The order matters: keyAxes_ and axisKeys_ are indexed by position in this table. Names must be
// lower case, since isKeyAxis and publishAxes compare them exactly.
constexpr KeyAxis kKeyAxes[] = {
    {"vertical", {"w", "up"}, {"s", "down"}},
    {"horizontal", {"d", "right"}, {"a", "left"}},
};

// Accumulated float steps land a hair short of the target; treating that hair as arrived keeps
// a held key's axis at exactly 1 after 1/3 s.
constexpr float kArriveSlack = 1e-5f;

// NaN is tested first because std::clamp would hand it back unchanged; infinities come out as plus
// or minus the limit.
float finiteClamp(float v, float limit) { return std::isnan(v) ? 0.0f : std::clamp(v, -limit, limit); }

Vec2 finitePixels(Vec2 p) { return {finiteClamp(p.x, Input::kMaxPixels), finiteClamp(p.y, Input::kMaxPixels)}; }

float moveTowards(float v, float target, float step) {
    if (std::fabs(target - v) <= step + kArriveSlack) return target;
    return v + (target > v ? step : -step);
}

}  // namespace

// Only a change of the raw state makes an edge, so repeated downs from a key that is kept pressed
// add none. A tap that goes down and up between two polls leaves both edges pending with raw
// false: that frame shows down and up, but not held.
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

// Muting is tested first, so a dropped feed does not reach the recorder. The recorder gets the
// values as fed, before any clamping or lowering.
bool Input::accept(const InputEvent& event) {
    if (muted_) return false;
    if (recorder_) recorder_(event);
    return true;
}

void Input::setKey(std::string_view name, bool down) {
    // The event, with its copy of the name, is built only when someone needs it; ordinary feeds
    // skip that cost.
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::Key, std::string(name), down})) return;
    std::string key = lower(name);
    auto it = keys_.find(key);
    if (it == keys_.end()) {
        it = keys_.emplace(std::move(key), Button{}).first;
        // The list refers to the name and button inside the map node. Map nodes stay put while
        // others are added, so these hold until reset() clears both containers.
        keyList_.emplace_back(it->first, &it->second);
        keyBits_ |= keyNameBit(it->first);
        ++keysVersion_;
    }
    press(it->second, down);
    // The flag keeps a key fed several times between polls from being listed twice.
    if (!it->second.queued) {
        it->second.queued = true;
        changed_.push_back(&it->second);
    }
}

void Input::setAxisOverride(std::string_view axis, float value) {
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::AxisOverride, std::string(axis), false, value})) return;
    setAxisValue(overrides_, axis, finiteClamp(value, 1.0f));
}

void Input::clearAxisOverride(std::string_view axis) {
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::ClearAxisOverride, std::string(axis)})) return;
    auto it = overrides_.find(lower(axis));
    if (it != overrides_.end()) {
        overrides_.erase(it);
        // published_ still points at the erased value; the new version makes the next publishAxes
        // rebuild it before anything reads through that pointer.
        ++axisNamesVersion_;
    }
}

void Input::setGamepadAxis(std::string_view axis, float value) {
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::GamepadAxis, std::string(axis), false, value})) return;
    setAxisValue(gamepad_, axis, finiteClamp(value, 1.0f));
}

void Input::setTouchControlAxis(std::string_view axis, float value) {
    setAxisValue(touchControls_, axis, std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f);
}

void Input::setMousePosition(Vec2 pixels) {
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::MousePosition, {}, false, 0, pixels})) return;
    rawMouse_ = finitePixels(pixels);
}

void Input::setMouseButton(int button, bool down) {
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::MouseButton, {}, down, 0, {0, 0}, button})) return;
    press(mouseButtons_[button], down);
}

void Input::setTouch(int fingerId, Vec2 pixels, bool down) {
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::Touch, {}, down, 0, pixels, fingerId})) return;
    pixels = finitePixels(pixels);
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == fingerId; });
    if (down) {
        // A finger already down only moves. Its lastFrame stays, so several moves between polls
        // add up to one delta.
        if (it != fingers_.end() && it->down) {
            it->position = pixels;
            return;
        }
        // Put down again before its lift was seen: a new touch, so it moves to the back.
        if (it != fingers_.end()) fingers_.erase(it);
        // Both positions start equal, so the first movement is measured from where the finger
        // landed.
        fingers_.push_back(Finger{fingerId, pixels, pixels, true, true});
        return;
    }
    // A lift for a finger that is unknown or already lifted is ignored.
    if (it != fingers_.end() && it->down) {
        it->down = false;
        it->position = pixels;
    }
}

void Input::poll(float unscaledDt) {
    keysHeldBack_ = keysHoldWanted_;
    physicalDown_ = std::exchange(physicalPending_, std::string());
    const float dt = std::max(unscaledDt, 0.0f);
    // Taking the queue aside lets the loop below list keys for the next poll without changing the
    // vector it walks.
    publishing_.swap(changed_);
    changed_.clear();
    for (Button* b : publishing_) {
        b->queued = false;
        // A key pressed and kept down shows down and held in this poll, is queued again for that
        // edge, and shows held alone in the next. After that it is not visited until it is fed
        // again.
        publish(*b);
        // An edge shows for one frame: the next poll clears it.
        if (b->down || b->up) {
            b->queued = true;
            changed_.push_back(b);
        }
    }
    publishing_.clear();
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
            const Touch::Phase phase = !f.down                 ? Touch::Phase::Ended
                                       : (delta != Vec2{0, 0}) ? Touch::Phase::Moved
                                                               : Touch::Phase::Stationary;
            touches_.push_back(Touch{f.id, f.position, delta, phase});
            // Marked only once Ended has been listed. A quick tap thus shows Began in one frame
            // and Ended in the next, and is gone in the third.
            f.ended = !f.down;
        }
        f.lastFrame = f.position;
    }
    std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
    if (!touches_.empty()) touchSeen_ = true;

    // Keys that were never fed are found as null and count as up; the first feed of a new name
    // raises keysVersion_ and brings the lookup back here.
    if (axisKeysVersion_ != keysVersion_) {
        for (size_t a = 0; a < std::size(kKeyAxes); ++a) {
            const KeyAxis& k = kKeyAxes[a];
            const char* names[4] = {k.positive[0], k.positive[1], k.negative[0], k.negative[1]};
            for (int i = 0; i < 4; ++i) axisKeys_[a][i] = findKey(names[i]);
        }
        axisKeysVersion_ = keysVersion_;
    }
    for (size_t a = 0; a < std::size(kKeyAxes); ++a) {
        const Button* const* k = axisKeys_[a];
        // Held-back keys do not move the axes either, so nothing of them is left when the hold ends.
        auto down = [this](const Button* b) { return b && b->held && !keysHeldBack_; };
        // Opposite keys cancel out: "w" with "s" gives 0, so the axis falls back to rest, while
        // "w" with "up" still gives 1.
        const float target = ((down(k[0]) || down(k[1])) ? 1.0f : 0.0f) - ((down(k[2]) || down(k[3])) ? 1.0f : 0.0f);
        updateAxis(keyAxes_[a], target, dt);
    }
    publishAxes();
}

void Input::setAxisValue(AxisMap& map, std::string_view axis, float value) {
    // try_emplace leaves an existing entry alone. Overwriting its value in place keeps the
    // published pointers good, so only a new name needs a new version.
    auto [it, added] = map.try_emplace(lower(axis), value);
    if (!added) {
        it->second = value;
        return;
    }
    // Each name costs every frame: past the cap a new one is dropped rather than slowing them all.
    if (map.size() > kMaxAxisNames) {
        // The cap counts per map: with 64 names present, the 65th is inserted and taken out again,
        // and the version stays as it was.
        map.erase(it);
        return;
    }
    ++axisNamesVersion_;
}

void Input::publishAxes() {
    if (publishedVersion_ != axisNamesVersion_ || published_.empty()) {
        // The set of names changed: published entries come and go, and each keeps where its
        // values come from, so the frames in between only copy numbers.
        std::erase_if(axes_, [this](const auto& entry) {
            const std::string& name = entry.first;
            return !isKeyAxis(name) && !gamepad_.contains(name) && !touchControls_.contains(name) &&
                   !overrides_.contains(name);
        });
        for (const KeyAxis& k : kKeyAxes) axes_.try_emplace(k.name, 0.0f);
        for (const AxisMap* m : {&gamepad_, &touchControls_, &overrides_})
            for (const auto& entry : *m) axes_.try_emplace(entry.first, 0.0f);
        published_.clear();
        for (auto& [name, value] : axes_) {
            AxisSources src;
            src.name = name;
            src.out = &value;
            for (size_t a = 0; a < std::size(kKeyAxes); ++a)
                if (name == kKeyAxes[a].name) src.keys = &keyAxes_[a];
            auto find = [&name](const AxisMap& m) {
                auto it = m.find(name);
                return it == m.end() ? nullptr : &it->second;
            };
            src.gamepad = find(gamepad_);
            src.touch = find(touchControls_);
            src.override = find(overrides_);
            published_.push_back(src);
        }
        publishedVersion_ = axisNamesVersion_;
    }
    // Keys, sticks and on-screen controls: the one pushed furthest wins; an override wins over all.
    for (const AxisSources& src : published_) {
        // The comparison is strict, so on a tie the earlier source stays: keys 0.4, stick -0.7 and
        // touch 0.7 give -0.7.
        float v = src.keys ? *src.keys : 0.0f;
        for (const float* device : {src.gamepad, src.touch})
            if (device && std::fabs(*device) > std::fabs(v)) v = *device;
        if (src.override) v = *src.override;
        *src.out = v;
    }
}

bool Input::isKeyAxis(std::string_view name) {
    for (const KeyAxis& k : kKeyAxes)
        if (name == k.name) return true;
    return false;
}

// With a target of 1 and dt 0.1 the value goes 0, 0.3, 0.6, 0.9, 1. If the target then turns to
// -1, the next value is -0.3, not 0.7.
void Input::updateAxis(float& v, float target, float dt) {
    if (target != 0.0f) {
        // Reversing snaps through zero instead of crawling back across it.
        if (v != 0.0f && (v > 0.0f) != (target > 0.0f)) v = 0.0f;
        v = moveTowards(v, target, kSensitivity * dt);
    } else {
        v = moveTowards(v, 0.0f, kGravity * dt);
    }
}

const Input::Button* Input::searchKey(std::string_view name) const {
    // A handful of keys is searched faster in a row than in the tree.
    if (keyList_.size() <= kListedKeys) {
        for (const auto& [listed, button] : keyList_)
            if (sameName(name, listed)) return button;
        return nullptr;
    }
    // The temporary LowerName lives to the end of this statement, which is as long as find needs
    // its view.
    auto it = keys_.find(LowerName(name).view());
    return it == keys_.end() ? nullptr : &it->second;
}

const Input::Button* Input::findMouse(int button) const {
    auto it = mouseButtons_.find(button);
    return it == mouseButtons_.end() ? nullptr : &it->second;
}

bool Input::held(std::string_view name) const {
    if (keysHeldBack_) return false;
    const Button* b = findKey(name);
    return b && b->held;
}

bool Input::getKey(std::string_view name) const { return held(name); }

bool Input::getKeyDown(std::string_view name) const {
    if (keysHeldBack_) return false;
    const Button* b = findKey(name);
    return b && b->down;
}

bool Input::getKeyDownPastHold(std::string_view name) const {
    const Button* b = findKey(name);
    return b && b->down;
}

bool Input::getKeyUp(std::string_view name) const {
    if (keysHeldBack_) return false;
    const Button* b = findKey(name);
    return b && b->up;
}

float Input::getAxis(std::string_view axis) const {
    if (keysHeldBack_) return 0.0f;
    // Equal versions prove that the entries still point at live values. After a reset or a change
    // of names the lookup goes through axes_ until the next poll.
    if (publishedVersion_ == axisNamesVersion_ && published_.size() <= kListedKeys) {
        for (const AxisSources& a : published_)
            if (sameName(axis, a.name)) return *a.out;
        return 0.0f;
    }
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

bool Input::primaryPointerDown() const {
    // Only the oldest finger counts: a second one landing while the first still rests is no
    // primary press.
    return getMouseButtonDown(0) || (!touches_.empty() && touches_.front().phase == Touch::Phase::Began);
}

Vec2 Input::primaryPointerPosition() const {
    if (getMouseButtonDown(0) || touches_.empty()) return mouse_;
    return touches_.front().position;
}

// Overrides, the mouse position, the key hold and the physical key stay as they are. While muted
// the whole call is dropped.
void Input::reset() {
    if ((muted_ || recorder_) && !accept({InputEvent::Kind::Reset, {}})) return;
    keys_.clear();
    keyList_.clear();
    keyBits_ = 0;
    // axisKeys_ still points at the buttons just destroyed; the new version makes poll look them
    // up again before using them.
    ++keysVersion_;
    changed_.clear();
    publishing_.clear();
    mouseButtons_.clear();
    fingers_.clear();
    touches_.clear();
    for (float& v : keyAxes_) v = 0;
    gamepad_.clear();
    touchControls_.clear();
    axes_.clear();
    // published_ is left with pointers into the cleared maps, and this step keeps getAxis and
    // publishAxes from reading through them.
    ++axisNamesVersion_;
}

void Input::beforePhysics(Runtime& rt) { poll(rt.time().unscaledDeltaTime); }
void Input::sceneReplaced(Runtime&) { reset(); }

}  // namespace engine
