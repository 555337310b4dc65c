#pragma once
// Triangle meshes on the CPU side: the built-in shapes of MeshLibrary and meshes written inline
// in scene files (track pieces). Triangles face the side their vertex normals point to; the
// renderer culls back faces, so every mesh is put in that winding when it is built.
#include "engine/core/Registry.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct Vertex {
    Vec3 position{0, 0, 0};  // m, object space
    Vec3 normal{0, 1, 0};
    Vec4 color{1, 1, 1, 1};  // multiplied with the material colour
    Vec2 uv{0, 0};
    float tint = 1;  // how much the material colour applies: 0 keeps the vertex colour
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    // Drawn from both sides, each lit as seen: for meshes whose winding says nothing (inline
    // meshes given without normals).
    bool doubleSided = false;

    // Appends another mesh, its vertices moved by `transform` (normals follow).
    void append(const Mesh& other, const Mat4& transform = Mat4(1));
    // Normals as the area-weighted average of the triangles around each vertex.
    void computeNormals();
    // Reverses the triangles whose winding disagrees with their vertices' normals.
    void orientTriangles();
    void setColor(const Vec4& color);
    void setTint(float tint);
};

// Texture coordinates of a point on an object's box mapping (MeshRenderer::textureTile): the
// point and normal in object space, the object's scale, metres per repeat across and along.
// Faces turned most up or down map by x and z; the sides by their horizontal axis and y, that
// axis running to the right as seen from outside the face, so pictures (boards) read the right
// way round on every side; 0.5 is added so a face centred on the origin starts a repeat at its edge.
// The lit vertex shader works this out the same way (ShaderSources.cpp).
Vec2 boxTextureUv(const Vec3& position, const Vec3& normal, const Vec3& scale, const Vec2& tile);

// A mesh given inline in a scene file, shared between copies of the object:
//   {"vertices": [[x, y, z], ...] or [x, y, z, x, y, z, ...],
//    "normals": same shape (optional: computed from the triangles),
//    "colors": [[r, g, b], ...] or [[r, g, b, a], ...] (optional, white),
//    "uvs": [[u, v], ...] (optional),
//    "tints": [t, ...] (optional, 1: how much the material colour applies to each vertex),
//    "indices": [i, j, k, ...] (optional: consecutive vertex triples)}
// With normals, each triangle faces the side its normals point to. Without them the winding may
// be either way round, so the mesh is drawn from both sides.
struct InlineMesh {
    std::shared_ptr<const Mesh> mesh;
    explicit operator bool() const { return mesh != nullptr; }
};

template <>
struct FieldCodec<InlineMesh> {
    static void load(const Json& j, InlineMesh& v, LoadContext& ctx);
    static Json save(const InlineMesh& v);
    static void copy(const InlineMesh& s, InlineMesh& d, const CloneMap&) { d = s; }
};

}  // namespace engine
