#pragma once
// What the physics accepts from scene files. Bullet's arithmetic turns anything far past these
// into NaN within a step (a sphere of radius 1e30 made the bike's position NaN from the first
// frame), so larger values are refused at load like a bad mass.

namespace engine {

constexpr float kMaxShapeExtent = 1e5f;    // m, radii, sizes and offsets after scaling
constexpr float kMaxWorldPosition = 1e6f;  // m, from the origin, per axis
constexpr float kMaxScale = 1e6f;          // per axis

}  // namespace engine
