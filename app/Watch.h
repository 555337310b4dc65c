#pragma once
// A watched value of a run: "OBJECT:Component.field[.member]" (OBJECT a name or a child path;
// Component may be Transform with position, localPosition, eulerAngles, localEulerAngles),
// "Class.staticField", or time.scale, time.frame, audio.paused, scene.name. The object may appear
// later in the run (a spawned ragdoll, the ride after a menu): until then the value is null.
#include "engine/core/Json.h"

#include <string>

namespace engine {
class Runtime;
}

namespace app {

class Watch {
public:
    // Checks the path against the running game; throws UsageError naming what is unknown. An
    // object that is not there yet is only checked for its component type and field.
    static Watch parse(engine::Runtime& runtime, const std::string& path);

    const std::string& path() const { return path_; }
    // The current value, or null while the object is not there (yet, or any more).
    engine::Json read(engine::Runtime& runtime) const;
    // The object has been there at some read (always true for values that need no object).
    bool seen() const { return seen_; }
    // What to tell when the object never appeared.
    std::string neverSeen(const engine::Runtime& runtime) const;

private:
    enum class Kind { Field, Transform, Static, Special };
    std::string path_;
    Kind kind_ = Kind::Field;
    std::string object_, component_, field_;
    std::vector<std::string> members_;
    mutable bool seen_ = true;
};

// A value as a CSV cell: numbers with 9 significant digits (exact for floats), true/false.
std::string csvCell(const engine::Json& value);

}  // namespace app
