#pragma once
// A call wired up in a scene file: buttons and sliders run a list of these.
//   {"target": "Managers/Game", "component": "GameManager", "method": "Pause", "arg": 3}
// "component" may be left out (the first component of the target that has the method);
// "arg" may be a whole number, a number, true/false or a string.
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"

#include <string>
#include <vector>

namespace engine {

class Runtime;
class SceneObject;

struct BoundAction {
    Ref<SceneObject> target;
    std::string component;  // type name; empty = the first that has the method
    std::string method;
    MethodArg arg;  // monostate = no argument given
};

// Runs each action in order. An action without its own argument gets `fallback` (a slider
// passes its new value). A destroyed target is skipped; a missing component or method is logged.
void runActions(Runtime& runtime, const std::vector<BoundAction>& actions, const MethodArg& fallback = {});

template <>
struct FieldCodec<BoundAction> {
    static void load(const Json& j, BoundAction& v, LoadContext& ctx);
    static Json save(const BoundAction& v);
    static void copy(const BoundAction& s, BoundAction& d, const CloneMap& m);
};

}  // namespace engine
