/*
 * Turns a JSON array into a checked list of actions sorted by frame, and plays them into the
 * runtime frame by frame. load() reads the file and hands it to parse(), which throws UsageError
 * at the first bad entry, so a script is taken whole or not at all. apply() relies on the order
 * parse() leaves behind to find a frame's actions by binary search. It keeps no position between
 * calls. Names of objects and components are looked up when an action runs, and one that is not
 * found is logged while the run goes on.
 */
#include "app/InputScript.h"

#include "app/UsageError.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

#include "engine/core/JsonRead.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace app {

using engine::Json;

namespace {

// `index` is the entry's 0-based place in the file's array, since the entries are checked before
// they are sorted. Being noreturn, it lets callers use a value right after the check that would
// have rejected it.
[[noreturn]] void bad(const std::string& label, size_t index, const std::string& what) {
    throw UsageError(label + ": entry " + std::to_string(index) + ": " + what);
}

// The key must be present: operator[] on a const Json does not insert a missing one. Callers test
// contains() first.
std::string stringKey(const Json& e, const char* key, const std::string& label, size_t i) {
    if (!e[key].is_string()) bad(label, i, std::string("\"") + key + "\" must be a string");
    return e[key].get<std::string>();
}

// A missing key and a value that is no finite number end in the same error, so callers need no
// contains() test.
float number(const Json& e, const char* key, const std::string& label, size_t i) {
    const std::optional<float> v = e.contains(key) ? engine::jsonFloat(e[key]) : std::nullopt;
    if (!v) bad(label, i, std::string("\"") + key + "\" must be a finite number");
    return *v;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    const std::string_view v(b);
    if (a.size() != v.size()) return false;
    // Equal lengths were checked above, so `i` is in range for both. The casts matter because
    // tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(v[i])))
            return false;
    return true;
}

}  // namespace

// The path doubles as the label, so errors about single entries name the file as well.
InputScript InputScript::load(const std::filesystem::path& file) {
    try {
        return parse(engine::readJsonFile(file), file.string());
    } catch (const engine::JsonReadError& e) {
        throw UsageError(e.what());
    }
}

InputScript InputScript::parse(const Json& j, const std::string& label) {
    if (!j.is_array()) throw UsageError(label + ": expected a JSON array of actions");
    // Checked before the reserve and the loop, so an oversized script costs no further work.
    if (j.size() > kMaxActions)
        throw UsageError(label + ": " + std::to_string(j.size()) + " actions, more than the " +
                         std::to_string(kMaxActions) + " a script may hold");
    InputScript s;
    s.actions_.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        if (!e.is_object()) bad(label, i, "expected an object");
        const std::optional<long long> frame = e.contains("frame") ? engine::jsonInt64(e["frame"]) : std::nullopt;
        if (!frame || *frame < 0) bad(label, i, "\"frame\" must be a whole number, 0 or more");
        ScriptAction a;
        a.frame = *frame;
        // The first of these keys found decides the kind, in the order of this chain: an entry
        // with both "key" and "click" is a key action, and its "click" is ignored.
        if (e.contains("key")) {
            a.kind = ScriptAction::Kind::Key;
            a.name = stringKey(e, "key", label, i);
            if (!e.contains("down") || !e["down"].is_boolean())
                bad(label, i, "a key action needs \"down\": true or false");
            a.down = e["down"].get<bool>();
        } else if (e.contains("pad")) {
            a.kind = ScriptAction::Kind::Pad;
            a.name = stringKey(e, "pad", label, i);
            if (!e.contains("down") || !e["down"].is_boolean())
                bad(label, i, "a pad action needs \"down\": true or false");
            a.down = e["down"].get<bool>();
        } else if (e.contains("axis")) {
            a.kind = ScriptAction::Kind::Axis;
            a.name = stringKey(e, "axis", label, i);
            // The input layer has these two; any other name would only cost time every frame.
            if (!equalsIgnoringCase(a.name, "Vertical") && !equalsIgnoringCase(a.name, "Horizontal"))
                bad(label, i, "\"axis\" must be \"Vertical\" or \"Horizontal\"");
            a.value = number(e, "value", label, i);
            // number() has already refused anything not finite, so these two comparisons cover
            // every value that gets here.
            if (a.value < -1 || a.value > 1) bad(label, i, "\"value\" must be within -1..1");
        } else if (e.contains("click")) {
            a.kind = ScriptAction::Kind::Click;
            a.name = stringKey(e, "click", label, i);
        } else if (e.contains("pointer")) {
            a.kind = ScriptAction::Kind::Pointer;
            // A pointer action keeps its word in `phase` and leaves `name` empty.
            a.phase = stringKey(e, "pointer", label, i);
            if (a.phase != "down" && a.phase != "drag" && a.phase != "up")
                bad(label, i, "\"pointer\" must be \"down\", \"drag\" or \"up\"");
            a.x = number(e, "x", label, i);
            a.y = number(e, "y", label, i);
            // Without "id" the action keeps the default of -1, the mouse.
            if (e.contains("id")) {
                const std::optional<int> id = engine::jsonInt(e["id"]);
                if (!id || *id < -1) bad(label, i, "\"id\" must be -1 (mouse) or a finger 0, 1, ...");
                a.id = *id;
            }
        } else if (e.contains("call")) {
            a.kind = ScriptAction::Kind::Call;
            a.name = stringKey(e, "call", label, i);
            // Both sides of the first dot must hold something. "GameManager.Pause" has its dot at
            // 11 and passes; ".Pause" fails with the dot at 0, and "GameManager." fails because 11
            // + 1 is its size. apply() splits at the same dot without checking again.
            const size_t dot = a.name.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == a.name.size())
                bad(label, i, "\"call\" must be \"Component.Method\"");
        } else if (e.contains("scene")) {
            a.kind = ScriptAction::Kind::Scene;
            a.name = stringKey(e, "scene", label, i);
        } else {
            bad(label, i, "expected one of \"key\", \"pad\", \"axis\", \"click\", \"pointer\", \"call\", \"scene\"");
        }
        s.actions_.push_back(std::move(a));
    }
    // Stable, so actions on one frame run in the order the file lists them; a pointer "down"
    // written before its "up" stays before it.
    std::stable_sort(s.actions_.begin(), s.actions_.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
    // Needs the sorted list, where equal frames are neighbours. `run` is the length of the current
    // group: frames 3, 3, 5 give 1, 2, 1. The action after the last one allowed on a frame throws.
    for (size_t i = 0, run = 0; i < s.actions_.size(); ++i) {
        run = i > 0 && s.actions_[i].frame == s.actions_[i - 1].frame ? run + 1 : 1;
        if (run > kMaxActionsPerFrame)
            throw UsageError(label + ": more than " + std::to_string(kMaxActionsPerFrame) + " actions on frame " +
                             std::to_string(s.actions_[i].frame));
    }
    return s;
}

void InputScript::apply(long long frame, engine::Runtime& rt) const {
    // Finds the first action at or after `frame`. If the script has none on this frame, that is a
    // later action or the end, and the loop does not run.
    auto first = std::lower_bound(actions_.begin(), actions_.end(), frame,
                                  [](const ScriptAction& a, long long f) { return a.frame < f; });
    for (auto it = first; it != actions_.end() && it->frame == frame; ++it) {
        const ScriptAction& a = *it;
        engine::Input& in = rt.system<engine::Input>();
        switch (a.kind) {
        case ScriptAction::Kind::Key:
            // A scripted key is a physical one too: the controls page can take it.
            if (a.down) in.notePhysicalKeyDown(a.name);
            in.setKey(a.name, a.down);
            break;
        case ScriptAction::Kind::Pad: in.setPadButton(a.name, a.down); break;
        case ScriptAction::Kind::Axis: in.setAxisOverride(a.name, a.value); break;
        case ScriptAction::Kind::Pointer: {
            // True for "drag" as well, so a dragged finger stays down.
            const bool down = a.phase != "up";
            if (a.id < 0) {
                // The position goes in before the button, so a press belongs to the new place. A
                // mouse drag moves the pointer and leaves the button as it was.
                in.setMousePosition({a.x, a.y});
                if (a.phase != "drag") in.setMouseButton(0, down);
            } else {
                in.setTouch(a.id, {a.x, a.y}, down);
            }
            break;
        }
        case ScriptAction::Kind::Click: {
            // Tried as an object name first, then as a path, so a name that matches wins over a
            // path with the same text.
            engine::SceneObject* o = rt.find(a.name);
            if (!o) o = rt.findPath(a.name);
            if (o)
                rt.system<engine::UiSystem>().click(*o);
            else
                rt.log().error("input script: no UI object \"" + a.name + "\" to click");
            break;
        }
        case ScriptAction::Kind::Call: {
            const size_t dot = a.name.find('.');
            const std::string type = a.name.substr(0, dot), method = a.name.substr(dot + 1);
            // Stays null both when the type is not registered and when no active object has the
            // component; the two share one error below.
            engine::Component* target = nullptr;
            // First active object, in creation order, that has the component.
            if (const engine::TypeInfo* info = rt.registry().find(type)) {
                for (engine::Component* c : rt.componentsOfType<engine::Component>())
                    if (c->typeName() == info->name && c->object().activeInHierarchy()) {
                        target = c;
                        break;
                    }
            }
            if (target)
                rt.call(*target, method);
            else
                rt.log().error("input script: no active " + type + " for " + a.name);
            break;
        }
        // The loop goes on after this call, so actions listed later for the same frame are still
        // applied.
        case ScriptAction::Kind::Scene: rt.loadScene(a.name); break;
        }
    }
}

}  // namespace app
