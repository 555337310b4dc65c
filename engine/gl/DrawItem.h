#pragma once
// What the renderer's passes draw: meshes on the GPU at their levels of detail, placed for this
// frame, and the counts a frame adds up.
#include "engine/gl/GpuMesh.h"
#include "engine/math/Color.h"
#include "engine/math/Types.h"

#include <algorithm>
#include <array>
#include <memory>

namespace engine {

class MeshRenderer;
struct Mesh;
struct TextureRef;

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int triangles = 0;
};

// A mesh on the GPU at each of its levels of detail (MeshLibrary.h); inline meshes have one.
struct MeshLevels {
    std::array<std::unique_ptr<GpuMesh>, 4> owned;  // empty for batches, which the batcher owns
    std::array<const GpuMesh*, 4> level{};
    int count = 0;
    std::shared_ptr<const Mesh> source;  // the CPU-side shape of a single level, for batching
    // CPU-side shapes of the levels small enough to merge while moving (MovingBatch.h); null
    // for the others.
    std::array<std::shared_ptr<const Mesh>, 4> shapes;
    const GpuMesh& at(int detail) const { return *level[static_cast<size_t>(std::min(detail, count - 1))]; }
    const Mesh* shapeAt(int detail) const { return shapes[static_cast<size_t>(std::min(detail, count - 1))].get(); }
};

struct DrawItem {
    const MeshRenderer* renderer;  // null for a batch
    const MeshLevels* mesh;
    Mat4 model;
    Vec3 centre;  // world bounding sphere
    float radius;
    float roundRadius;  // m, half its largest side: the radius of a round shape's outline
    Color color;
    const TextureRef* texture;  // null: none
    bool castShadows, receiveShadows, doubleSided;
    Vec2 textureTile{
        0, 0};  // m per repeat (MeshRenderer::textureTile); zero for merged meshes, whose coordinates are baked
    float drawDistance = 0;  // m, before the profile's scale; 0: no limit
    bool transparent() const { return color.a < 1; }
};

}  // namespace engine
