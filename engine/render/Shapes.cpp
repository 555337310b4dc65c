#include "engine/render/Shapes.h"

#include <cmath>
#include <numbers>

namespace engine::shapes {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

// One flat quad a-b-c-d (in order around it) facing `normal`.
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Vec4 color) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec3 p[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) m.vertices.push_back(Vertex{p[i], normal, color, uvs[i]});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

void addTriangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 normal) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back(Vertex{a, normal, Vec4(1), {0, 0}});
    m.vertices.push_back(Vertex{b, normal, Vec4(1), {1, 0}});
    m.vertices.push_back(Vertex{c, normal, Vec4(1), {0, 1}});
    for (uint32_t i = 0; i < 3; ++i) m.indices.push_back(base + i);
}

Mesh box(Vec3 size, Vec4 color) {
    Mesh m;
    const Vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float s : {-1.0f, 1.0f}) {
            Vec3 n(0);
            n[axis] = s;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](float a, float b) {
                Vec3 p(0);
                p[axis] = s * h[axis];
                p[u] = a * h[u];
                p[v] = b * h[v];
                return p;
            };
            addQuad(m, corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), n, color);
        }
    }
    m.orientTriangles();
    return m;
}

// A closed cross-section (x along the axis, r the distance from it) turned about the x axis.
// Each edge of the profile becomes a band, flat along the profile and smooth around the axis,
// with its normal pointing away from the profile's centre.
Mesh lathe(const std::vector<Vec2>& profile, int segments, Vec4 color) {
    Mesh m;
    Vec2 centre(0);
    for (const Vec2& p : profile) centre += p;
    centre /= static_cast<float>(profile.size());
    for (size_t e = 0; e < profile.size(); ++e) {
        const Vec2 a = profile[e], b = profile[(e + 1) % profile.size()];
        const Vec2 d = b - a;
        // An edge along the axis turns into nothing.
        if (glm::length(d) < 1e-6f || (a.y < 1e-6f && b.y < 1e-6f)) continue;
        Vec2 n = glm::normalize(Vec2(-d.y, d.x));
        if (glm::dot(n, (a + b) * 0.5f - centre) < 0) n = -n;
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float cs = std::cos(t), sn = std::sin(t);
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            m.vertices.push_back(Vertex{{a.x, a.y * cs, a.y * sn}, {n.x, n.y * cs, n.y * sn}, color, {u, 0}});
            m.vertices.push_back(Vertex{{b.x, b.y * cs, b.y * sn}, {n.x, n.y * cs, n.y * sn}, color, {u, 1}});
        }
        // An end on the axis closes a fan: its quads' second triangles would have no area.
        const bool aOnAxis = a.y < 1e-6f, bOnAxis = b.y < 1e-6f;
        for (int s = 0; s < segments; ++s) {
            const uint32_t i = base + 2 * static_cast<uint32_t>(s);
            if (!bOnAxis) m.indices.insert(m.indices.end(), {i, i + 1, i + 3});
            if (!aOnAxis) m.indices.insert(m.indices.end(), {i, i + 3, i + 2});
        }
    }
    m.orientTriangles();
    return m;
}

// Segments around a round shape at each level of detail: 1, 2/3, 1/2 and 1/3 of the full count.
int segmentsAround(int full, int detail) {
    constexpr int kSixths[kDetailLevels] = {6, 4, 3, 2};
    return std::max(full * kSixths[detail] / 6, 8);
}

}  // namespace engine::shapes
