/*
 * Converts field values between JSON and engine types, and looks up registered types, fields,
 * methods and statics by name. The loaders check the JSON and report a mismatch through
 * LoadContext::fail(), which never returns, so the code after a check may rely on it. References
 * to objects in the same file are bound later, through LoadContext::later(), while the other
 * values are set at once.
 */
#include "engine/core/Registry.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Angles.h"

namespace engine {

namespace detail {

// Fills n consecutive floats from out, so callers pass the address of a vector's x; n is at most
// 4, the number of names below. It takes an array or an object of exactly n entries. Since each
// name must be found, the size check also rules out extra keys.
void loadFloats(const Json& j, float* out, int n, LoadContext& ctx, const char* what) {
    if (j.is_array() && static_cast<int>(j.size()) == n) {
        for (int i = 0; i < n; ++i) {
            const std::optional<float> v = jsonFloat(j[static_cast<size_t>(i)]);
            if (!v) ctx.fail(what, j);
            out[i] = *v;
        }
        return;
    }
    static const char* names[] = {"x", "y", "z", "w"};
    if (j.is_object() && static_cast<int>(j.size()) == n) {
        for (int i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            const std::optional<float> v = it == j.end() ? std::nullopt : jsonFloat(*it);
            if (!v) ctx.fail(what, j);
            out[i] = *v;
        }
        return;
    }
    ctx.fail(what, j);
}

void loadObjectRef(const Json& j, LoadContext& ctx, std::function<void(SceneObject*)> bind) {
    // bind is not called for null, so the caller must have cleared its reference beforehand, as
    // the Ref codecs do.
    if (j.is_null()) return;
    if (j.is_object() && j.contains("template")) {
        if (!j["template"].is_string()) ctx.fail("a template name", j);
        // A template's original does not depend on the objects of this file, so it is bound
        // without waiting.
        bind(ctx.templateObject(j["template"].get<std::string>()));
        return;
    }
    std::string path;
    if (j.is_string())
        path = j.get<std::string>();
    else if (j.is_object() && j.contains("path") && j["path"].is_string())
        path = j["path"].get<std::string>();
    else
        ctx.fail("a reference: an object path, {\"path\": ...} or {\"template\": ...}", j);
    // Resolved once every object of the file exists, so references may point forward.
    ctx.later([&ctx, path, j, bind = std::move(bind)] {
        // Runs after loadObjectRef() has returned: path and j are copies for that reason, while
        // ctx and whatever bind refers to must still exist by then.
        SceneObject* o = ctx.resolvePath(path);
        if (!o) ctx.fail("the path of an object in this file", j);
        bind(o);
    });
}

Json saveObjectRef(const SceneObject* o) { return o ? Json(o->name) : Json(nullptr); }

std::weak_ptr<LifeToken> tokenOf(const SceneObject* o) { return o ? o->lifeToken() : std::weak_ptr<LifeToken>{}; }

// Called by TypeBuilder when a bound method returns a Routine, which would otherwise be discarded
// without being started.
void startRoutineOn(Component& c, Routine r) { c.runtime().startRoutine(c, std::move(r)); }

}  // namespace detail

void FieldCodec<Quat>::load(const Json& j, Quat& v, LoadContext& ctx) {
    Vec3 e;
    // Accepts the {"x", "y", "z"} form as well, which is what save() writes.
    detail::loadFloats(j, &e.x, 3, ctx, "Euler angles [pitch, yaw, roll] in degrees");
    v = euler(e);
}

Json FieldCodec<Quat>::save(const Quat& v) { return FieldCodec<Vec3>::save(eulerAngles(v)); }

void FieldCodec<Color>::load(const Json& j, Color& v, LoadContext& ctx) {
    const char* what = "a colour [r, g, b] or [r, g, b, a] with channels 0..1";
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.fail(what, j);
    // Alpha stays 1 when only three channels are given: [1, 0, 0] is opaque red.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        const std::optional<float> n = jsonFloat(j[i]);
        if (!n) ctx.fail(what, j);
        c[i] = *n;
    }
    v = {c[0], c[1], c[2], c[3]};
}

void FieldCodec<Curve>::load(const Json& j, Curve& v, LoadContext& ctx) {
    const char* what = "a curve [[time, value, inTangent, outTangent], ...]";
    if (!j.is_array()) ctx.fail(what, j);
    std::vector<CurveKey> keys;
    for (const Json& k : j) {
        if (!k.is_array() || k.size() < 2 || k.size() > 4) ctx.fail(what, j);
        // Tangents left out stay 0: [0.5, 2] is a key at time 0.5 with value 2 and flat tangents.
        float n[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < k.size(); ++i) {
            const std::optional<float> value = jsonFloat(k[i]);
            if (!value) ctx.fail(what, j);
            n[i] = *value;
        }
        CurveKey key{n[0], n[1], n[2], n[3]};
        keys.push_back(key);
    }
    // Replaces the curve only once every key has been read, so a refused one leaves v as it was.
    v = Curve(std::move(keys));
}

Json FieldCodec<Curve>::save(const Curve& v) {
    Json out = Json::array();
    for (const CurveKey& k : v.keys()) out.push_back({k.time, k.value, k.inTangent, k.outTangent});
    return out;
}

// The first match wins if a name was registered twice. The pointer leads into the vector, so
// registering another field may invalidate it.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
    for (const MethodInfo& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// Null for an unknown name. Map entries stay in place, so the pointer survives further
// registrations; adding the same type name again rewrites the entry it points to.
const TypeInfo* Registry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

const StaticInfo* Registry::findStatic(std::string_view name) const {
    auto it = statics_.find(name);
    return it == statics_.end() ? nullptr : &it->second;
}

// Sorted by name, as the map keeps its keys in order.
std::vector<std::string> Registry::staticNames() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : statics_) out.push_back(n);
    return out;
}

std::vector<std::string> Registry::typeNames() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : types_) out.push_back(n);
    return out;
}

}  // namespace engine
