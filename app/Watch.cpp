/*
 * Turns a watch path into a value that can be read again and again during a run, and such a value
 * into a CSV cell. parse() sorts the path by kind and checks the component type and field at once,
 * so read() can follow the same names without testing them again. A Watch keeps names, not
 * pointers: each read looks the object up anew, so it may come, go or be replaced in between.
 * seen_ records that it was found at least once.
 */
#include "app/Watch.h"

#include "app/UsageError.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>

namespace app {

using engine::Json;

namespace {

// An object whose own name is the whole text wins over one reached by that text as a child path.
engine::SceneObject* lookUp(engine::Runtime& rt, const std::string& name) {
    if (engine::SceneObject* o = rt.find(name)) return o;
    return rt.findPath(name);
}

// Empty pieces are kept, so "a..b" gives "a", "" and "b", and an empty text gives one empty piece:
// the result always has a first element.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        // Without a further separator `at` is npos, and substr cuts the huge length down to the
        // rest of the text.
        out.push_back(s.substr(start, at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// An array index as written in a watch path; nothing when it is not one (or too large for any array).
std::optional<size_t> index(const std::string& m) {
    size_t i = 0;
    const auto [end, ec] = std::from_chars(m.data(), m.data() + m.size(), i);
    // from_chars stops at the first character that is no digit: for "12x" it reads 12 with `end`
    // at the x, so only a text used up whole counts as an index.
    if (m.empty() || ec != std::errc() || end != m.data() + m.size()) return std::nullopt;
    return i;
}

// Goes one level down per name, by key in an object and by index in an array. No names give the
// value itself; a step that leads nowhere gives null, which looks the same as a member holding
// null.
Json member(Json v, const std::vector<std::string>& members) {
    for (const std::string& m : members) {
        if (v.is_object() && v.contains(m))
            v = v[m];
        else if (const std::optional<size_t> i = v.is_array() ? index(m) : std::nullopt; i && *i < v.size())
            v = v[*i];
        else
            return nullptr;
    }
    return v;
}

Json vec3(const engine::Vec3& v) { return {{"x", v.x}, {"y", v.y}, {"z", v.z}}; }

Json transformValue(const engine::Transform& t, const std::string& field) {
    if (field == "position") return vec3(t.position());
    if (field == "localPosition") return vec3(t.localPosition());
    if (field == "eulerAngles") return vec3(t.eulerAngles());
    if (field == "localEulerAngles") return vec3(t.localEulerAngles());
    if (field == "localScale") return vec3(t.localScale());
    return nullptr;
}

const char* kSpecials[] = {"time.scale", "time.frame", "audio.paused", "scene.name"};

}  // namespace

Watch Watch::parse(engine::Runtime& rt, const std::string& path) {
    Watch w;
    w.path_ = path;
    for (const char* s : kSpecials)
        if (path == s) {
            w.kind_ = Kind::Special;
            return w;
        }
    const size_t colon = path.find(':');
    // The fixed names have no colon either, so they had to be matched before this.
    if (colon == std::string::npos) {
        if (!rt.registry().findStatic(path))
            throw UsageError("--watch " + path +
                             ": no such value (expected OBJECT:Component.field, Class.field, "
                             "time.scale, time.frame, audio.paused or scene.name)");
        w.kind_ = Kind::Static;
        return w;
    }
    // "Bike:Transform.position.x" gives object_ "Bike", component_ "Transform", field_ "position"
    // and members_ {"x"}. The first colon ends the object's name, so that name cannot hold one.
    w.object_ = path.substr(0, colon);
    const auto parts = split(path.substr(colon + 1), '.');
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
        throw UsageError("--watch " + path + ": expected OBJECT:Component.field[.member]");
    w.component_ = parts[0];
    w.field_ = parts[1];
    w.members_.assign(parts.begin() + 2, parts.end());
    engine::SceneObject* o = lookUp(rt, w.object_);
    if (w.component_ == "Transform") {
        w.kind_ = Kind::Transform;
        // The names transformValue() answers to; one added only here would pass the check and then
        // read as null.
        const char* fields[] = {"position", "localPosition", "eulerAngles", "localEulerAngles", "localScale"};
        if (std::find(std::begin(fields), std::end(fields), w.field_) == std::end(fields))
            throw UsageError("--watch " + path +
                             ": Transform has position, localPosition, eulerAngles, localEulerAngles, localScale");
    } else {
        const engine::TypeInfo* info = rt.registry().find(w.component_);
        if (!info) throw UsageError("--watch " + path + ": unknown component type \"" + w.component_ + "\"");
        // A field without a getter counts as missing, because read() calls it untested.
        if (!info->field(w.field_) || !info->field(w.field_)->get)
            throw UsageError("--watch " + path + ": " + w.component_ + " has no field \"" + w.field_ + "\"");
        // An object of that name without the component (a garage's copy of the bike) is not it.
        if (o && !o->getComponent(w.component_)) o = nullptr;
    }
    // Not there yet: it may be spawned or loaded later; the end of the run tells if it never was.
    w.seen_ = o != nullptr;
    if (!o) return w;
    // Members can be checked only on a live value. A null without members passes, as the field
    // itself may hold null.
    if (w.read(rt).is_null() && !w.members_.empty())
        throw UsageError("--watch " + path + ": the value has no member \"" + w.members_.front() + "\"");
    return w;
}

Json Watch::read(engine::Runtime& rt) const {
    switch (kind_) {
    case Kind::Special:
        if (path_ == "time.scale") return rt.time().scale();
        if (path_ == "time.frame") return rt.time().frameCount - 1;  // the frame just run, as in the trace
        if (path_ == "audio.paused") return rt.system<engine::AudioSystem>().paused();
        return rt.sceneName();
    case Kind::Static: return rt.registry().findStatic(path_)->get();
    case Kind::Transform: {
        engine::SceneObject* o = lookUp(rt, object_);
        if (!o) return nullptr;
        seen_ = true;
        return member(transformValue(o->transform(), field_), members_);
    }
    case Kind::Field: {
        engine::SceneObject* o = lookUp(rt, object_);
        // A same-named object without the component reads as null and leaves seen_ as it was.
        engine::Component* c = o ? o->getComponent(component_) : nullptr;
        if (!c) return nullptr;
        seen_ = true;
        return member(rt.registry().find(component_)->field(field_)->get(*c), members_);
    }
    }
    return nullptr;
}

std::string Watch::neverSeen(const engine::Runtime& rt) const {
    return "--watch " + path_ + ": no object \"" + object_ + "\" with " + component_ +
           " appeared in the run (last scene " + rt.sceneName() + ")";
}

std::string csvCell(const Json& v) {
    if (v.is_null()) return "";
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    // Must come before is_number(), which is true for integers too and would round those above 9
    // digits.
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.9g", v.get<double>());
        return buf;
    }
    // Objects and arrays become compact JSON on one line; invalid UTF-8 is replaced, where dump()
    // would otherwise throw.
    std::string s = v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (s.find_first_of(",\"\n") != std::string::npos) {
        std::string q = "\"";
        // Quotes inside a quoted cell are doubled: {"x":1} is written as "{""x"":1}".
        for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return q + "\"";
    }
    return s;
}

}  // namespace app
