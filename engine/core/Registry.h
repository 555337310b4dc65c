#pragma once
// The reflection registry: every component type registers its name, a factory, its fields
// (which scene files set, which --watch reads and which a copy duplicates) and its callable
// methods (delayed calls, button actions and tween completions find them by name).
//
//   static void reflect(TypeBuilder<Door>& t) {
//       t.field("openAngle", &Door::openAngle).method("Open", &Door::Open);
//   }
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Json.h"
#include "engine/core/JsonRead.h"
#include "engine/core/SceneError.h"
#include "engine/math/Color.h"
#include "engine/math/Curve.h"
#include "engine/math/Types.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class SceneObject;
class Runtime;

// Maps the objects of an original to those of its copy while a template is spawned.
struct CloneMap {
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    SceneObject* map(SceneObject* original) const {
        auto it = objects.find(original);
        return it == objects.end() ? original : it->second;
    }
};

// What a field codec may ask of the file being loaded.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // An object of the file by child path from the file's roots ("Canvas/Stick").
    virtual SceneObject* resolvePath(std::string_view path) = 0;
    // The hidden original of a template file, loaded on first use ("SkidMark").
    virtual SceneObject* templateObject(std::string_view name) = 0;
    // The game's data folder (Scenes/, Prefabs/, Audio/, Textures/), for asset references.
    virtual const std::filesystem::path& assetDir() const = 0;
    // The runtime the file is loaded into (asset caches live in its systems).
    virtual Runtime& runtime() = 0;
    // Runs once every object of the file exists (reference resolution).
    virtual void later(std::function<void()> fn) = 0;
    // Refuses the file: "<file>: <json path>: expected <what>, got <value>".
    [[noreturn]] virtual void fail(const std::string& what, const Json& got) = 0;
    [[noreturn]] virtual void failMessage(const std::string& message) = 0;
};

template <class T, class Enable = void>
struct FieldCodec;  // load(const Json&, T&, LoadContext&); save(const T&) -> Json; copy(src, dst, CloneMap)

// ---- codecs for plain values ---------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static void load(const Json& j, bool& v, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.fail("true or false", j);
        v = j.get<bool>();
    }
    static Json save(const bool& v) { return v; }
    static void copy(const bool& s, bool& d, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void load(const Json& j, T& v, LoadContext& ctx) {
        const std::optional<T> n = jsonNumber<T>(j);
        if (!n) {
            if constexpr (std::is_integral_v<T>)
                ctx.fail(j.is_number_integer() ? "a whole number that fits the field" : "a whole number", j);
            else
                ctx.fail(j.is_number() ? "a number that fits the field" : "a number", j);
        }
        v = *n;
    }
    static Json save(const T& v) { return v; }
    static void copy(const T& s, T& d, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void load(const Json& j, T& v, LoadContext& ctx) {
        const std::optional<int> n = jsonInt(j);
        if (!n) ctx.fail("a whole number", j);
        v = static_cast<T>(*n);
    }
    static Json save(const T& v) { return static_cast<int>(v); }
    static void copy(const T& s, T& d, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static void load(const Json& j, std::string& v, LoadContext& ctx) {
        if (!j.is_string()) ctx.fail("a string", j);
        v = j.get<std::string>();
    }
    static Json save(const std::string& v) { return v; }
    static void copy(const std::string& s, std::string& d, const CloneMap&) { d = s; }
};

namespace detail {
void loadFloats(const Json& j, float* out, int n, LoadContext& ctx, const char* what);
}

template <>
struct FieldCodec<Vec2> {
    static void load(const Json& j, Vec2& v, LoadContext& ctx) { detail::loadFloats(j, &v.x, 2, ctx, "[x, y]"); }
    static Json save(const Vec2& v) { return {{"x", v.x}, {"y", v.y}}; }
    static void copy(const Vec2& s, Vec2& d, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vec3> {
    static void load(const Json& j, Vec3& v, LoadContext& ctx) { detail::loadFloats(j, &v.x, 3, ctx, "[x, y, z]"); }
    static Json save(const Vec3& v) { return {{"x", v.x}, {"y", v.y}, {"z", v.z}}; }
    static void copy(const Vec3& s, Vec3& d, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vec4> {
    static void load(const Json& j, Vec4& v, LoadContext& ctx) { detail::loadFloats(j, &v.x, 4, ctx, "[x, y, z, w]"); }
    static Json save(const Vec4& v) { return {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}}; }
    static void copy(const Vec4& s, Vec4& d, const CloneMap&) { d = s; }
};
// Rotations are written as Euler angles [pitch, yaw, roll] in degrees.
template <>
struct FieldCodec<Quat> {
    static void load(const Json& j, Quat& v, LoadContext& ctx);
    static Json save(const Quat& v);
    static void copy(const Quat& s, Quat& d, const CloneMap&) { d = s; }
};
// Colours as [r, g, b] or [r, g, b, a], channels 0..1.
template <>
struct FieldCodec<Color> {
    static void load(const Json& j, Color& v, LoadContext& ctx);
    static Json save(const Color& v) { return {{"r", v.r}, {"g", v.g}, {"b", v.b}, {"a", v.a}}; }
    static void copy(const Color& s, Color& d, const CloneMap&) { d = s; }
};
// Curves as [[time, value, inTangent, outTangent], ...] (tangents optional).
template <>
struct FieldCodec<Curve> {
    static void load(const Json& j, Curve& v, LoadContext& ctx);
    static Json save(const Curve& v);
    static void copy(const Curve& s, Curve& d, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void load(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) ctx.fail("an array", j);
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<T>::load(j[i], v[i], ctx);
    }
    static Json save(const std::vector<T>& v) {
        Json out = Json::array();
        for (const T& e : v) out.push_back(FieldCodec<T>::save(e));
        return out;
    }
    static void copy(const std::vector<T>& s, std::vector<T>& d, const CloneMap& m) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::copy(s[i], d[i], m);
    }
};

// ---- references ---------------------------------------------------------------------------
// A reference is a child path from the file's roots: "gameScenario/Canvas/Stick", or
// {"path": "...", "component": "Type"}, or {"template": "SkidMark"} for a template's original,
// or null.

namespace detail {
// Reads a reference entry; calls `bind` with the object once all objects of the file exist.
void loadObjectRef(const Json& j, LoadContext& ctx, std::function<void(SceneObject*)> bind);
Json saveObjectRef(const SceneObject* o);
std::weak_ptr<LifeToken> tokenOf(const SceneObject* o);
Component* componentOf(SceneObject* o, const std::function<Component*(SceneObject*)>& pick);
}  // namespace detail

template <>
struct FieldCodec<Ref<SceneObject>> {
    static void load(const Json& j, Ref<SceneObject>& v, LoadContext& ctx) {
        v.reset();
        detail::loadObjectRef(j, ctx, [&v](SceneObject* o) { v = Ref<SceneObject>(o, detail::tokenOf(o)); });
    }
    static Json save(const Ref<SceneObject>& v) { return detail::saveObjectRef(v.get()); }
    static void copy(const Ref<SceneObject>& s, Ref<SceneObject>& d, const CloneMap& m) {
        SceneObject* o = m.map(s.get());
        d = Ref<SceneObject>(o, detail::tokenOf(o));
    }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void load(const Json& j, Ref<T>& v, LoadContext& ctx) {
        v.reset();
        detail::loadObjectRef(j, ctx, [&v, &ctx, j](SceneObject* o) {
            if (!o) return;
            T* c = objectComponent(o);
            if (!c) ctx.fail(std::string("an object with a ") + std::string(T::kTypeName) + " component", j);
            v = Ref<T>(c, c->lifeToken());
        });
    }
    static Json save(const Ref<T>& v) { return v ? detail::saveObjectRef(&v->object()) : Json(nullptr); }
    static void copy(const Ref<T>& s, Ref<T>& d, const CloneMap& m) {
        d.reset();
        if (!s) return;
        SceneObject* o = m.map(&s->object());
        if (T* c = objectComponent(o)) d = Ref<T>(c, c->lifeToken());
    }
    static T* objectComponent(SceneObject* o);  // defined in SceneObject-aware code below
};

// ---- types, fields and methods ------------------------------------------------------------

using MethodArg = std::variant<std::monostate, int, float, bool, std::string, SceneObject*>;

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> load;  // empty for read-only values
    std::function<Json(const Component&)> get;
    std::function<void(const Component&, Component&, const CloneMap&)> copy;
};

struct MethodInfo {
    std::string name;
    int arity = 0;
    std::function<void(Component&, const MethodArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> factory;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
};

namespace detail {
template <class P>
bool argAs(const MethodArg& a, P& out) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, int>) {
        if (auto* i = std::get_if<int>(&a)) return out = *i, true;
        if (auto* f = std::get_if<float>(&a)) return out = static_cast<int>(*f), true;
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* f = std::get_if<float>(&a)) return out = *f, true;
        if (auto* i = std::get_if<int>(&a)) return out = static_cast<float>(*i), true;
    } else if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&a)) return out = *b, true;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&a)) return out = *s, true;
    } else if constexpr (std::is_same_v<D, SceneObject*>) {
        if (auto* o = std::get_if<SceneObject*>(&a)) return out = *o, true;
    }
    return false;
}
void startRoutineOn(Component& c, Routine r);
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F, class Owner>
    requires std::is_base_of_v<Owner, T> TypeBuilder& field(std::string name, F Owner::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
            FieldCodec<F>::load(j, static_cast<T&>(c).*member, ctx);
        };
        f.get = [member](const Component& c) { return FieldCodec<F>::save(static_cast<const T&>(c).*member); };
        f.copy = [member](const Component& s, Component& d, const CloneMap& m) {
            FieldCodec<F>::copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, m);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-only value for watches and reports: getter(const T&) returns something with a codec.
    template <class G>
    TypeBuilder& property(std::string name, G getter) {
        FieldInfo f;
        f.name = std::move(name);
        f.get = [getter](const Component& c) {
            using R = std::decay_t<decltype(getter(static_cast<const T&>(c)))>;
            return FieldCodec<R>::save(getter(static_cast<const T&>(c)));
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-write value with accessor functions: getter(const T&), setter(T&, value).
    template <class V, class G, class S>
    TypeBuilder& accessor(std::string name, G getter, S setter) {
        FieldInfo f;
        f.name = std::move(name);
        f.get = [getter](const Component& c) { return FieldCodec<V>::save(getter(static_cast<const T&>(c))); };
        f.load = [setter](Component& c, const Json& j, LoadContext& ctx) {
            V v{};
            FieldCodec<V>::load(j, v, ctx);
            setter(static_cast<T&>(c), v);
        };
        f.copy = [getter, setter](const Component& s, Component& d, const CloneMap&) {
            setter(static_cast<T&>(d), getter(static_cast<const T&>(s)));
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class Owner, class... A>
    requires(sizeof...(A) <= 1 && std::is_base_of_v<Owner, T>) TypeBuilder& method(std::string name,
                                                                                   R (Owner::*fn)(A...)) {
        MethodInfo m;
        m.name = std::move(name);
        m.arity = sizeof...(A);
        m.call = [fn](Component& c, const MethodArg& arg) {
            T& self = static_cast<T&>(c);
            if constexpr (sizeof...(A) == 0) {
                finish(c, [&] { return (self.*fn)(); });
            } else {
                using P = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
                P p{};
                if (!detail::argAs(arg, p)) return;  // wrong argument kind: the call is dropped
                finish(c, [&] { return (self.*fn)(p); });
            }
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }

private:
    template <class Fn>
    static void finish(Component& c, Fn&& fn) {
        using R = decltype(fn());
        if constexpr (std::is_same_v<R, Routine>)
            detail::startRoutineOn(c, fn());
        else
            fn();
    }
    TypeInfo& info_;
};

struct StaticInfo {
    std::string name;  // "GameConstant.Level"
    std::function<Json()> get;
    std::function<void(const Json&)> set;  // throws std::invalid_argument on a value of the wrong kind
};

class Registry {
public:
    template <class T>
    TypeBuilder<T> add() {
        TypeInfo& info = types_[std::string(T::kTypeName)];
        info = TypeInfo{};
        info.name = std::string(T::kTypeName);
        info.type = typeid(T);
        info.factory = [] { return std::make_unique<T>(); };
        byType_[typeid(T)] = info.name;
        TypeBuilder<T> b(info);
        if constexpr (requires { T::reflect(b); }) T::reflect(b);
        return b;
    }
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(const Component& c) const { return find(c.typeName()); }

    // A named value bound to a variable that outlives the registry (a game's session values).
    template <class V>
    void addStatic(std::string name, V& variable) {
        StaticInfo s;
        s.name = name;
        s.get = [&variable] { return Json(variable); };
        s.set = [&variable, name](const Json& j) {
            if constexpr (std::is_same_v<V, bool>) {
                if (j.is_boolean())
                    variable = j.get<bool>();
                else if (const std::optional<long long> n = jsonInt64(j))
                    variable = *n != 0;
                else
                    throw std::invalid_argument(name + " takes true or false");
            } else {
                if (!j.is_number()) throw std::invalid_argument(name + " takes a number");
                if constexpr (std::is_integral_v<V>)
                    if (!j.is_number_integer()) throw std::invalid_argument(name + " takes a whole number");
                const std::optional<V> n = jsonNumber<V>(j);
                if (!n) throw std::invalid_argument(name + " cannot hold " + jsonSummary(j));
                variable = *n;
            }
        };
        statics_[name] = std::move(s);
    }
    const StaticInfo* findStatic(std::string_view name) const;
    std::vector<std::string> staticNames() const;
    std::vector<std::string> typeNames() const;

private:
    std::map<std::string, TypeInfo, std::less<>> types_;
    std::unordered_map<std::type_index, std::string> byType_;
    std::map<std::string, StaticInfo, std::less<>> statics_;
};

}  // namespace engine

#include "engine/core/SceneObject.h"

template <class T>
T* engine::FieldCodec<engine::Ref<T>, std::enable_if_t<std::is_base_of_v<engine::Component, T>>>::objectComponent(
    SceneObject* o) {
    return o ? o->getComponent<T>() : nullptr;
}
