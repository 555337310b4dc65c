#pragma once
// What a camera can skip: bounding spheres outside its view volume, and how coarse a round
// shape may be drawn at its size on screen.
#include "engine/math/Types.h"

#include <array>

namespace engine {

// The six planes of a view volume (normals inward, normalised), from its clip matrix.
std::array<Vec4, 6> frustumPlanes(const Mat4& clip);
bool sphereVisible(const std::array<Vec4, 6>& planes, const Vec3& centre, float radius);

// The level of detail (0 finest .. 3) for a shape whose bounding sphere is `radius` around
// `centre` and whose round outline has `roundRadius`, seen from `eye` at `pixelsPerMetre` (at
// one metre's distance). Each coarser level keeps the outline within about a pixel.
int detailLevel(const Vec3& centre, float radius, float roundRadius, const Vec3& eye, float pixelsPerMetre);

}  // namespace engine
