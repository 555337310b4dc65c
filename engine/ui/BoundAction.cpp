/*
 * Runs the calls that scene data binds to UI events, and loads, saves and clones them.
 * runActions() resolves each target and component anew on every run, so an action holds only names
 * and a reference. The codec's load() checks the JSON strictly and sets the target last, through a
 * callback that gets the resolved object.
 */
#include "engine/ui/BoundAction.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

// A named component is taken by type alone, without looking up the method here. Otherwise the
// first component whose registered type has the method wins, and null means none was found.
Component* methodOwner(Runtime& runtime, SceneObject& target, const BoundAction& a) {
    if (!a.component.empty()) return target.getComponent(a.component);
    for (const auto& c : target.components()) {
        const TypeInfo* info = runtime.registry().find(*c);
        if (info && info->method(a.method)) return c.get();
    }
    return nullptr;
}

}  // namespace

void runActions(Runtime& runtime, const std::vector<BoundAction>& actions, const MethodArg& fallback) {
    // Copied: an action may change the list (a button rewiring itself).
    const std::vector<BoundAction> list = actions;
    for (const BoundAction& a : list) {
        SceneObject* target = a.target.get();
        // Checked for each action in turn, since an earlier action in the list may have destroyed
        // this one's target.
        if (!target || target->destroyQueued()) continue;
        Component* c = methodOwner(runtime, *target, a);
        if (!c) {
            runtime.log().error(
                "ui action: " + target->path() + " has no " +
                (a.component.empty() ? std::string("component with method ") + a.method : a.component + " component"));
            continue;
        }
        runtime.call(*c, a.method, std::holds_alternative<std::monostate>(a.arg) ? fallback : a.arg);
    }
}

// The code relies on ctx.fail() not returning: the lines after a failed check use the value as
// valid.
void FieldCodec<BoundAction>::load(const Json& j, BoundAction& v, LoadContext& ctx) {
    const char* what = "an action {\"target\": path, \"component\": type, \"method\": name, \"arg\": value}";
    if (!j.is_object()) ctx.fail(what, j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
            ctx.failMessage("unknown key \"" + it.key() + "\" in an action");
    if (!j.contains("target") || j["target"].is_null()) ctx.fail("an action with a \"target\" object", j);
    if (!j.contains("method") || !j["method"].is_string() || j["method"].get<std::string>().empty())
        ctx.fail("an action with a \"method\" name", j);
    v = BoundAction{};
    v.method = j["method"].get<std::string>();
    if (j.contains("component")) {
        if (!j["component"].is_string()) ctx.fail("a component type name", j["component"]);
        v.component = j["component"].get<std::string>();
    }
    if (j.contains("arg")) {
        const Json& a = j["arg"];
        // The order matters: integers also count as numbers, so they are tested first. Thus 3
        // becomes an int and 3.0 a float, while null leaves the argument unset.
        if (a.is_boolean())
            v.arg = a.get<bool>();
        else if (a.is_number_integer()) {
            const std::optional<int> n = jsonInt(a);
            if (!n) ctx.fail("a whole number argument that fits an int", a);
            v.arg = *n;
        } else if (a.is_number()) {
            const std::optional<float> n = jsonFloat(a);
            if (!n) ctx.fail("a finite number argument", a);
            v.arg = *n;
        } else if (a.is_string())
            v.arg = a.get<std::string>();
        else if (!a.is_null())
            ctx.fail("an argument: a number, true/false or a string", a);
    }
    const std::string component = v.component;
    // The callback holds v and ctx by reference, so both must stay in place until it has run;
    // component and j are copies.
    detail::loadObjectRef(j["target"], ctx, [&v, &ctx, component, j](SceneObject* o) {
        if (o && !component.empty() && !o->getComponent(component))
            ctx.fail("a target with a " + component + " component", j);
        v.target = Ref<SceneObject>(o, detail::tokenOf(o));
    });
}

Json FieldCodec<BoundAction>::save(const BoundAction& v) {
    Json out = {{"target", detail::saveObjectRef(v.target.get())}, {"method", v.method}};
    if (!v.component.empty()) out["component"] = v.component;
    // An unset argument writes no "arg" key, which load() reads back as unset.
    std::visit(
        [&out](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, SceneObject*>)
                out["arg"] = detail::saveObjectRef(a);
            else if constexpr (!std::is_same_v<A, std::monostate>)
                out["arg"] = a;
        },
        v.arg);
    return out;
}

// The plain assignment still points at the source's target, so the target is then replaced by what
// the clone map gives for it.
void FieldCodec<BoundAction>::copy(const BoundAction& s, BoundAction& d, const CloneMap& m) {
    d = s;
    SceneObject* o = m.map(s.target.get());
    d.target = Ref<SceneObject>(o, detail::tokenOf(o));
}

}  // namespace engine
