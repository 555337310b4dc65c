#pragma once
// The bikes' wheels, drawn as the shape "wheel": a motorbike wheel of diameter 1, axis x, 0.22
// wide: tyre, rim, five spokes, hub and a brake disc on the +x side; only the rim and spokes take
// the material colour.
#include "engine/render/Mesh.h"

namespace engine {
class MeshLibrary;
}

// At a level of detail, 0 (finest) to MeshLibrary::kDetailLevels - 1.
engine::Mesh motorbikeWheel(int detail);
// Adds "wheel" to the runtime's shapes.
void registerGameShapes(engine::MeshLibrary& library);
