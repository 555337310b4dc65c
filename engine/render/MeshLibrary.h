#pragma once
// The built-in shapes, made in code. Sizes are in metres before the object's scale:
//   cube      1 x 1 x 1, centred
//   sphere    diameter 1
//   cylinder  diameter 1, height 1, axis y
//   capsule   diameter 1, height 2, axis y
//   plane     1 x 1 in x-z, facing +y
//   quad      1 x 1 in x-y, facing -z (towards a camera looking along +z)
//   cone      base diameter 1 at y = -0.5, tip at y = +0.5
//   ramp      a wedge in the unit cube: floor at y = -0.5, rising from z = -0.5 to full height at z = +0.5
//   wheel     a motorbike wheel of diameter 1, axis x, 0.22 wide: tyre, rim, five spokes, hub
//             and a brake disc on the +x side; only the rim and spokes take the material colour
#include "engine/render/Mesh.h"

#include <span>
#include <string_view>

namespace engine {

class MeshLibrary {
public:
    static std::span<const std::string_view> names();
    static bool has(std::string_view name);
    // Round shapes come in coarser levels of detail for when they are small on screen: 2/3,
    // 1/2 and 1/3 of the full shape's segments (level 0).
    static constexpr int kDetailLevels = 4;
    static bool hasDetailLevels(std::string_view name);
    // The shape by name; an empty mesh for an unknown name.
    static Mesh build(std::string_view name, int detail = 0);
};

} // namespace engine
