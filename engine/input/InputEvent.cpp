/*
 * Applies input events to the virtual input and converts them to and from small JSON arrays. feed
 * and toJson switch on the kind, while inputEventFromJson picks a branch by the array's first
 * string, so a new kind needs a place in all three. Limits are checked on the reading side alone:
 * the array's size first, then each element through a helper that throws std::invalid_argument
 * with a message naming the bad value.
 */
#include "engine/input/InputEvent.h"

#include "engine/input/Input.h"

#include <cmath>
#include <stdexcept>

namespace engine {

void feed(Input& input, const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::Key: input.setKey(e.name, e.down); break;
    case InputEvent::Kind::AxisOverride: input.setAxisOverride(e.name, e.value); break;
    case InputEvent::Kind::ClearAxisOverride: input.clearAxisOverride(e.name); break;
    case InputEvent::Kind::GamepadAxis: input.setGamepadAxis(e.name, e.value); break;
    case InputEvent::Kind::MousePosition: input.setMousePosition(e.position); break;
    case InputEvent::Kind::MouseButton: input.setMouseButton(e.id, e.down); break;
    case InputEvent::Kind::Touch: input.setTouch(e.id, e.position, e.down); break;
    case InputEvent::Kind::Reset: input.reset(); break;
    }
}

Json toJson(const InputEvent& e) {
    switch (e.kind) {
    // States are written as 1 or 0 because whole() accepts JSON integers but not true or false.
    case InputEvent::Kind::Key: return {"key", e.name, e.down ? 1 : 0};
    case InputEvent::Kind::AxisOverride: return {"axis", e.name, e.value};
    case InputEvent::Kind::ClearAxisOverride: return {"clear", e.name};
    case InputEvent::Kind::GamepadAxis: return {"pad", e.name, e.value};
    case InputEvent::Kind::MousePosition: return {"mouse", e.position.x, e.position.y};
    case InputEvent::Kind::MouseButton: return {"button", e.id, e.down ? 1 : 0};
    case InputEvent::Kind::Touch: return {"touch", e.id, e.position.x, e.position.y, e.down ? 1 : 0};
    // Json::array states outright that this single value is an array, the shape the reader
    // demands.
    case InputEvent::Kind::Reset: return Json::array({"reset"});
    }
    // Reached only when kind holds no listed enumerator; the reader refuses an empty array.
    return Json::array();
}

namespace {

// Indexing a const array past its end is undefined, hence the check. The result refers into j and
// lives no longer than it.
const Json& at(const Json& j, size_t i, const char* what) {
    if (i >= j.size()) throw std::invalid_argument(std::string("missing ") + what);
    return j[i];
}

std::string text(const Json& j, size_t i, const char* what) {
    const Json& v = at(j, i, what);
    // The type test comes first, since get_ref on a non-string throws the library's own error
    // instead. size() counts bytes, so a two-byte letter uses up two of the 64.
    if (!v.is_string() || v.get_ref<const std::string&>().empty() || v.get_ref<const std::string&>().size() > 64)
        throw std::invalid_argument(std::string(what) + " must be a name of 1 to 64 characters");
    return v.get<std::string>();
}

float number(const Json& j, size_t i, const char* what, float limit) {
    const Json& v = at(j, i, what);
    if (!v.is_number()) throw std::invalid_argument(std::string(what) + " must be a number");
    const double d = v.get<double>();
    // NaN compares false with any limit, so isfinite has to catch it. The range is tested before
    // narrowing to float.
    if (!std::isfinite(d) || std::fabs(d) > limit) throw std::invalid_argument(std::string(what) + " is out of range");
    return static_cast<float>(d);
}

int whole(const Json& j, size_t i, const char* what, int lo, int hi) {
    const Json& v = at(j, i, what);
    // Compared as long long before the cut to int, so 4294967297 is refused rather than wrapping
    // to 1. A 1.0 is refused too, being stored as a float.
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
        throw std::invalid_argument(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi));
    return v.get<int>();
}

void expectSize(const Json& j, size_t n) {
    // n counts the kind as well: touch passes 5 and the message says 4 values. This also refuses
    // surplus elements, which at() would not notice.
    if (j.size() != n)
        throw std::invalid_argument(j[0].get<std::string>() + " takes " + std::to_string(n - 1) + " values");
}

}  // namespace

InputEvent inputEventFromJson(const Json& j) {
    // The order matters: j[0] may be read only once j is known to be a non-empty array.
    if (!j.is_array() || j.empty() || !j[0].is_string())
        throw std::invalid_argument("an input event is an array that starts with its kind");
    const std::string& kind = j[0].get_ref<const std::string&>();
    constexpr float kPixels = 1e6f;
    InputEvent e;
    if (kind == "key") {
        expectSize(j, 3);
        e.kind = InputEvent::Kind::Key;
        e.name = text(j, 1, "the key");
        e.down = whole(j, 2, "the key state", 0, 1) == 1;
    } else if (kind == "axis" || kind == "pad") {
        expectSize(j, 3);
        e.kind = kind == "axis" ? InputEvent::Kind::AxisOverride : InputEvent::Kind::GamepadAxis;
        e.name = text(j, 1, "the axis");
        e.value = number(j, 2, "the axis value", 1);
    } else if (kind == "clear") {
        expectSize(j, 2);
        e.kind = InputEvent::Kind::ClearAxisOverride;
        e.name = text(j, 1, "the axis");
    } else if (kind == "mouse") {
        expectSize(j, 3);
        e.kind = InputEvent::Kind::MousePosition;
        // Braces evaluate left to right, so a bad x is reported before a bad y.
        e.position = {number(j, 1, "x", kPixels), number(j, 2, "y", kPixels)};
    } else if (kind == "button") {
        expectSize(j, 3);
        e.kind = InputEvent::Kind::MouseButton;
        e.id = whole(j, 1, "the mouse button", 0, 15);
        e.down = whole(j, 2, "the button state", 0, 1) == 1;
    } else if (kind == "touch") {
        expectSize(j, 5);
        e.kind = InputEvent::Kind::Touch;
        e.id = whole(j, 1, "the finger", 0, 63);
        e.position = {number(j, 2, "x", kPixels), number(j, 3, "y", kPixels)};
        e.down = whole(j, 4, "the touch state", 0, 1) == 1;
    } else if (kind == "reset") {
        expectSize(j, 1);
        e.kind = InputEvent::Kind::Reset;
    } else {
        throw std::invalid_argument("unknown input event \"" + kind + "\"");
    }
    // Fields the kind does not use keep their defaults, so they cannot make two read events
    // compare unequal.
    return e;
}

}  // namespace engine
