#pragma once
// A mesh uploaded to the GPU: one vertex array with position, normal, colour and uv.
#include "engine/render/Mesh.h"

namespace engine {

// Points the bound vertex array's attributes at the bound buffer of `Vertex`es, in the layout
// the mesh programs read (0 position, 1 normal, 2 colour, 3 uv, 4 tint).
void bindVertexLayout();

class GpuMesh {
public:
    explicit GpuMesh(const Mesh& mesh);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    void draw() const;
    int triangles() const { return count_ / 3; }
    bool doubleSided() const { return doubleSided_; }
    // Object-space bounds, for sorting and culling.
    Vec3 boundsMin() const { return min_; }
    Vec3 boundsMax() const { return max_; }

private:
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
    int count_ = 0;
    bool doubleSided_ = false;
    Vec3 min_{0}, max_{0};
};

}  // namespace engine
