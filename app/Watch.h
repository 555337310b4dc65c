#pragma once
// A watched value of a run: "OBJECT:Component.field[.member]" (OBJECT a name or a child path;
// Component may be Transform with position, localPosition, eulerAngles, localEulerAngles),
// "Class.staticField", or time.scale, time.frame, audio.paused, scene.name.
#include "engine/core/Json.h"

#include <string>

namespace engine {
class Runtime;
}

namespace app {

class Watch {
public:
    // Checks the path against the running game; throws UsageError naming what is unknown.
    static Watch parse(engine::Runtime& runtime, const std::string& path);

    const std::string& path() const { return path_; }
    // The current value, or null when the object is gone.
    engine::Json read(engine::Runtime& runtime) const;

private:
    enum class Kind { Field, Transform, Static, Special };
    std::string path_;
    Kind kind_ = Kind::Field;
    std::string object_, component_, field_;
    std::vector<std::string> members_;
};

// A value as a CSV cell: numbers with 9 significant digits (exact for floats), true/false.
std::string csvCell(const engine::Json& value);

} // namespace app
