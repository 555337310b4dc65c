#pragma once
// Small meshes that move (the bike's and rider's parts, spinning coins) merged each frame into one
// stream of world-space vertices and drawn with one call: on a software rasteriser each draw
// costs its setup on the main thread, whatever its size, and these are most of a ride's draws.
// Their poses and colours go into the vertices as StaticBatcher.h bakes them, so the lit program
// draws them with the identity model.
#include "engine/math/Color.h"
#include "engine/math/Types.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <vector>

namespace engine {

class MovingBatch {
public:
    // Vertices a mesh may have to be merged: larger ones cost more to move on the CPU than a
    // draw of their own.
    static constexpr size_t kMaxVertices = 1024;

    MovingBatch();  // no GL calls until the first draw
    ~MovingBatch();
    MovingBatch(const MovingBatch&) = delete;
    MovingBatch& operator=(const MovingBatch&) = delete;

    void clear();
    // Adds `mesh` placed by `model`, the colour applied as far as each vertex's tint says.
    void add(const Mesh& mesh, const Mat4& model, const Color& color);
    // Uploads what was added and draws it; needs the program bound.
    void draw();
    bool empty() const { return indices_.empty(); }
    int triangles() const { return static_cast<int>(indices_.size() / 3); }
    // Merged vertices, world space; for tests.
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

private:
    void createBuffers();

    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
};

}  // namespace engine
