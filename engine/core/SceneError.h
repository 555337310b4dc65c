#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A scene or template file that cannot be used: the message names the file, the JSON path and
// what was expected there.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace engine
