/*
 * Reads a JSON object of numbers into named floats, writing each member as its key is met. Keys
 * left out keep their earlier values.
 */
#include "engine/physics/PhysicsCodecs.h"

#include <string>

namespace engine::detail {

void loadNamedFloats(const Json& j, std::initializer_list<std::pair<const char*, float*>> members, LoadContext& ctx,
                     const char* what) {
    if (!j.is_object()) ctx.fail(what, j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        float* target = nullptr;
        for (const auto& [name, member] : members)
            if (it.key() == name) target = member;
        // The code below dereferences what was just tested, so a failure call must not return.
        if (!target) ctx.failMessage(std::string("unknown key \"") + it.key() + "\" in " + what);
        const std::optional<float> v = jsonFloat(*it);
        if (!v) ctx.fail(what, j);
        *target = *v;
    }
}

}  // namespace engine::detail
