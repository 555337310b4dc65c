/*
 * Builds and repairs CPU triangle meshes and converts inline scene meshes from and to JSON.
 * Loading reads the positions first, because their count checks every other list, then the
 * optional attributes and the indices, and last settles normals and winding. That last step either
 * trusts given normals and turns the triangles to match, or derives the normals from the
 * triangles. append, computeNormals and orientTriangles work in place on the same vertex and index
 * arrays, so they need indices that are in range.
 */
#include "engine/render/Mesh.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>

namespace engine {

void Mesh::append(const Mesh& other, const Mat4& transform) {
    // Taken before any vertex is added: the other mesh's indices count from 0 and must be shifted
    // past the vertices already here. With 4 vertices present, its index 2 becomes 6.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain matrix would tilt them.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(transform));
    for (Vertex v : other.vertices) {
        v.position = Vec3(transform * Vec4(v.position, 1));
        const Vec3 n = normalMatrix * v.normal;
        // Rescaled because the matrix changes lengths; a zero normal is kept as it is, since
        // normalizing it would give NaN.
        v.normal = glm::length(n) > 0 ? glm::normalize(n) : v.normal;
        vertices.push_back(v);
    }
    for (uint32_t i : other.indices) indices.push_back(base + i);
    // A mirroring transform turns every triangle inside out; swapping two corners puts it back.
    if (glm::determinant(glm::mat3(transform)) < 0) {
        // Starts at the first appended index, so triangles that were here before keep their
        // winding. With 6 old and 3 new indices, t starts at 6.
        for (size_t t = (indices.size() - other.indices.size()); t + 2 < indices.size(); t += 3)
            std::swap(indices[t + 1], indices[t + 2]);
    }
}

void Mesh::computeNormals() {
    // The sums below add onto the normals, so old values must be cleared first.
    for (Vertex& v : vertices) v.normal = Vec3(0);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Vertex& a = vertices[indices[t]];
        Vertex& b = vertices[indices[t + 1]];
        Vertex& c = vertices[indices[t + 2]];
        // The cross product's length is twice the area, so big triangles weigh more.
        const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    // Vertices that no triangle uses, or whose triangles have no area or cancel out, have no
    // direction to normalize and point up instead.
    for (Vertex& v : vertices) v.normal = glm::length(v.normal) > 1e-12f ? glm::normalize(v.normal) : Vec3(0, 1, 0);
}

void Mesh::orientTriangles() {
    // Front faces have (b - a) x (c - a) along the outward normal.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vertex& a = vertices[indices[t]];
        const Vertex& b = vertices[indices[t + 1]];
        const Vertex& c = vertices[indices[t + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // The sum of the three normals stands in for the face's outward side. A result of exactly
        // 0, as for a triangle without area, leaves the order alone.
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0) std::swap(indices[t + 1], indices[t + 2]);
    }
}

Vec2 boxTextureUv(const Vec3& position, const Vec3& normal, const Vec3& scale, const Vec2& tile) {
    // Scaling the point first makes the repeats follow the object's real size, so a stretched box
    // shows more repeats instead of stretched ones.
    const Vec3 p = position * scale;
    const Vec3 a = glm::abs(normal);
    const float sx = normal.x < 0 ? -1.0f : 1.0f, sz = normal.z < 0 ? -1.0f : 1.0f;
    // Ties go to y, then to x. Point (0.5, 0.2, 0.25) with normal +x and scale (2, 3, 4) becomes p
    // = (1, 0.6, 1) and takes (z, y) = (1, 0.6); a tile of (2, 2) then gives (0.5, 0.3) + 0.5 =
    // (1, 0.8).
    const Vec2 face = a.y >= std::max(a.x, a.z) ? Vec2(p.x, p.z)
                      : a.x >= a.z              ? Vec2(sx * p.z, p.y)
                                                : Vec2(-sz * p.x, p.y);
    return face / tile + Vec2(0.5f);
}

void Mesh::setColor(const Vec4& color) {
    for (Vertex& v : vertices) v.color = color;
}

void Mesh::setTint(float tint) {
    for (Vertex& v : vertices) v.tint = tint;
}

namespace {

// Reads [[a, b, c], ...] or a flat [a, b, c, a, b, c, ...] with `width` numbers per element
// (colours also take 3 of their 4 channels).
std::vector<Vec4> readTuples(const Json& j, int width, bool alphaOptional, const char* what, LoadContext& ctx) {
    std::vector<Vec4> out;
    if (!j.is_array()) ctx.fail(what, j);
    // The first element alone decides the form, so nested and flat entries cannot be mixed. An
    // empty array takes the flat path and yields no tuples.
    if (!j.empty() && j[0].is_array()) {
        for (const Json& e : j) {
            // Anything but an array counts as -1, which matches no accepted width.
            const int n = e.is_array() ? static_cast<int>(e.size()) : -1;
            if (n != width && !(alphaOptional && n == width - 1)) ctx.fail(what, e);
            // The last component starts at 1, so a colour given as [r, g, b] comes out opaque.
            Vec4 v(0, 0, 0, 1);
            for (int i = 0; i < n; ++i) {
                const std::optional<float> f = jsonFloat(e[static_cast<size_t>(i)]);
                if (!f) ctx.fail(what, e);
                v[i] = *f;
            }
            out.push_back(v);
        }
        return out;
    }
    const auto stride = static_cast<size_t>(width);
    // The flat form has no marks between entries, so the short colour form does not work here:
    // colours need four numbers each, and 8 numbers make two of them.
    if (j.size() % stride != 0) ctx.fail(what, j);
    for (size_t k = 0; k < j.size(); k += stride) {
        Vec4 v(0, 0, 0, 1);
        for (int i = 0; i < width; ++i) {
            const std::optional<float> n = jsonFloat(j[k + static_cast<size_t>(i)]);
            if (!n) ctx.fail(what, j);
            v[i] = *n;
        }
        out.push_back(v);
    }
    return out;
}

}  // namespace

void FieldCodec<InlineMesh>::load(const Json& j, InlineMesh& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_object() || !j.contains("vertices")) ctx.fail("a mesh {\"vertices\": [...], \"indices\": [...]}", j);
    // Filled on the side and handed to v only at the end, so v never holds a half-read mesh.
    auto mesh = std::make_shared<Mesh>();
    for (const Vec4& p : readTuples(j["vertices"], 3, false, "vertex positions [x, y, z]", ctx)) {
        Vertex vert;
        vert.position = Vec3(p);
        mesh->vertices.push_back(vert);
    }
    const size_t n = mesh->vertices.size();
    if (n < 3) ctx.fail("at least three vertices", j["vertices"]);
    // An absent key leaves the Vertex defaults in place; a present one must cover all n vertices.
    auto perVertex = [&](const char* key, int width, bool alphaOptional, const char* what, auto&& set) {
        if (!j.contains(key)) return;
        const auto values = readTuples(j[key], width, alphaOptional, what, ctx);
        if (values.size() != n) ctx.fail(std::string("one entry per vertex (") + std::to_string(n) + ")", j[key]);
        for (size_t i = 0; i < n; ++i) set(mesh->vertices[i], values[i]);
    };
    perVertex("normals", 3, false, "normals [x, y, z]", [](Vertex& vert, const Vec4& x) { vert.normal = Vec3(x); });
    perVertex("colors", 4, true, "colours [r, g, b] or [r, g, b, a]",
              [](Vertex& vert, const Vec4& x) { vert.color = x; });
    perVertex("uvs", 2, false, "texture coordinates [u, v]", [](Vertex& vert, const Vec4& x) { vert.uv = Vec2(x); });
    perVertex("tints", 1, false, "tints, one number per vertex", [](Vertex& vert, const Vec4& x) { vert.tint = x.x; });
    if (j.contains("indices")) {
        const Json& ix = j["indices"];
        if (!ix.is_array() || ix.size() % 3 != 0) ctx.fail("vertex indices, three per triangle", ix);
        for (const Json& i : ix) {
            // The range is checked on the wide signed value, before the conversion to uint32_t
            // could wrap a negative number. With 4 vertices, 3 passes and 4 is rejected.
            if (!i.is_number_integer() || i.get<long long>() < 0 || i.get<long long>() >= static_cast<long long>(n))
                ctx.fail("a vertex index below " + std::to_string(n), i);
            mesh->indices.push_back(i.get<uint32_t>());
        }
    } else {
        if (n % 3 != 0) ctx.fail("three vertices per triangle (no \"indices\" given)", j["vertices"]);
        for (uint32_t i = 0; i < n; ++i) mesh->indices.push_back(i);
    }
    if (j.contains("normals")) {
        // Unit length comes before orientTriangles, which adds up the corner normals: otherwise a
        // long one would outweigh the other two.
        for (Vertex& vert : mesh->vertices)
            vert.normal = glm::length(vert.normal) > 0 ? glm::normalize(vert.normal) : Vec3(0, 1, 0);
        mesh->orientTriangles();
    } else {
        mesh->computeNormals();
        mesh->doubleSided = true;
    }
    v.mesh = std::move(mesh);
}

Json FieldCodec<InlineMesh>::save(const InlineMesh& v) {
    if (!v.mesh) return nullptr;
    Json pos = Json::array(), nrm = Json::array(), col = Json::array(), uv = Json::array(), tint = Json::array();
    // Written as flat lists, which readTuples splits again by width: 4 vertices give 12 position
    // numbers and 16 colour numbers.
    for (const Vertex& x : v.mesh->vertices) {
        for (int i = 0; i < 3; ++i) pos.push_back(x.position[i]);
        for (int i = 0; i < 3; ++i) nrm.push_back(x.normal[i]);
        for (int i = 0; i < 4; ++i) col.push_back(x.color[i]);
        for (int i = 0; i < 2; ++i) uv.push_back(x.uv[i]);
        tint.push_back(x.tint);
    }
    return {{"vertices", pos}, {"normals", nrm}, {"colors", col},
            {"uvs", uv},       {"tints", tint},  {"indices", v.mesh->indices}};
}

}  // namespace engine
