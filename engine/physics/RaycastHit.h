#pragma once
// What a ray cast found. The pointers are valid for the moment of the call.
#include "engine/math/Types.h"

namespace engine {

class Collider;
class RigidBody;

struct RaycastHit {
    Vec3 point{0};         // m, world
    Vec3 normal{0, 1, 0};  // surface normal at the point, facing the ray's origin
    float distance = 0;    // m from the ray's origin
    Collider* collider = nullptr;
    RigidBody* rigidBody = nullptr;  // the collider's body, if it has one
};

}  // namespace engine
