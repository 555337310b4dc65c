#pragma once
#include "engine/math/Types.h"

namespace engine {

class SceneObject;

// A pointer (mouse id -1, touches 0..n) as the UI hands it to components.
struct PointerEvent {
    Vec2 position{0, 0};  // pixels, origin bottom-left
    Vec2 delta{0, 0};     // pixels moved since the last event of this pointer
    int pointerId = -1;
    SceneObject* pressTarget = nullptr;    // object under the pointer when it went down
    SceneObject* currentTarget = nullptr;  // object under the pointer now (may be null)
};

}  // namespace engine
