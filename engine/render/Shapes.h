#pragma once
// Building blocks for meshes made in code: the built-in shapes use them, and so can a game for
// shapes of its own (MeshLibrary::define).
#include "engine/render/Mesh.h"

#include <vector>

namespace engine::shapes {

// Levels of detail a round shape comes in (MeshLibrary.h).
constexpr int kDetailLevels = 4;

// One flat quad a-b-c-d (in order around it) facing `normal`.
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Vec4 color = Vec4(1));
void addTriangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 normal);
// A box of `size`, centred.
Mesh box(Vec3 size, Vec4 color = Vec4(1));
// A closed cross-section (x along the axis, y the distance from it) turned about the x axis in
// `segments` steps. Each edge of the profile becomes a band, flat along the profile and smooth
// around the axis, with its normal pointing away from the profile's centre.
Mesh lathe(const std::vector<Vec2>& profile, int segments, Vec4 color);
// Segments around a round shape at a level of detail (0 finest): 1, 2/3, 1/2 and 1/3 of `full`,
// never fewer than 8.
int segmentsAround(int full, int detail);

}  // namespace engine::shapes
