#include "engine/render/MeshLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::array<std::string_view, 9> kNames = {"cube", "sphere", "cylinder", "capsule", "plane",
                                                     "quad", "wheel", "cone", "ramp"};

// One flat quad a-b-c-d (in order around it) facing `normal`.
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Vec4 color = Vec4(1)) {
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

Mesh box(Vec3 size, Vec4 color = Vec4(1)) {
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
        for (int s = 0; s < segments; ++s) {
            const uint32_t i = base + 2 * static_cast<uint32_t>(s);
            for (uint32_t k : {i, i + 1, i + 3, i, i + 3, i + 2}) m.indices.push_back(k);
        }
    }
    m.orientTriangles();
    return m;
}

// A sphere of radius r whose two halves are pulled apart by `straight` along y (a capsule).
Mesh capsule(float r, float straight, int rings, int segments) {
    Mesh m;
    // Rows from the top pole to the bottom one; the equator row appears twice when pulled apart.
    struct Row {
        float phi;
        float shift;
    };
    std::vector<Row> rows;
    for (int i = 0; i <= rings / 2; ++i) rows.push_back({kPi * static_cast<float>(i) / static_cast<float>(rings), straight * 0.5f});
    for (int i = rings / 2; i <= rings; ++i) rows.push_back({kPi * static_cast<float>(i) / static_cast<float>(rings), -straight * 0.5f});
    const float height = 2 * r + straight;
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int s = 0; s <= segments; ++s) {
            const float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n(std::sin(rows[i].phi) * std::cos(t), std::cos(rows[i].phi), std::sin(rows[i].phi) * std::sin(t));
            const Vec3 p = n * r + Vec3(0, rows[i].shift, 0);
            m.vertices.push_back(Vertex{p, n, Vec4(1), {static_cast<float>(s) / static_cast<float>(segments), 0.5f - p.y / height}});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t i = 0; i + 1 < rows.size(); ++i)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            const uint32_t a = i * stride + s, b = a + 1, c = a + stride, d = c + 1;
            for (uint32_t k : {a, c, d, a, d, b}) m.indices.push_back(k);
        }
    m.orientTriangles();
    return m;
}

Mat4 xAxisToY() { return glm::rotate(Mat4(1), kPi / 2, Vec3(0, 0, 1)); }

// Segments around a round shape at each level of detail: 1, 2/3, 1/2 and 1/3 of the full count.
int around(int full, int detail) {
    constexpr int kSixths[MeshLibrary::kDetailLevels] = {6, 4, 3, 2};
    return std::max(full * kSixths[detail] / 6, 8);
}

Mesh cylinder(int detail) {
    Mesh m;
    m.append(lathe({{-0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, around(24, detail), Vec4(1)), xAxisToY());
    return m;
}

Mesh cone(int detail) {
    Mesh m;
    m.append(lathe({{0.5f, 0}, {-0.5f, 0.5f}, {-0.5f, 0}}, around(24, detail), Vec4(1)), xAxisToY());
    return m;
}

Mesh ramp() {
    Mesh m;
    const float h = 0.5f;
    // Floor, back wall and slope.
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, glm::normalize(Vec3(0, 1, -1)));
    addTriangle(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-1, 0, 0});
    addTriangle(m, {h, -h, -h}, {h, -h, h}, {h, h, h}, {1, 0, 0});
    m.orientTriangles();
    return m;
}

Mesh wheel(int detail) {
    const Vec4 rubber(0.09f, 0.09f, 0.10f, 1);
    const Vec4 metal(0.82f, 0.83f, 0.86f, 1);
    const Vec4 dark(0.30f, 0.31f, 0.33f, 1);
    const int segments = around(36, detail);
    const int tread = std::max(around(30, detail) / 3, 3);
    Mesh m;
    // Tyre: the bead sits on the rim at r = 0.35; the sidewalls rise to r = 0.40 and the tread
    // rounds over the top to r = 0.5, 0.22 wide.
    std::vector<Vec2> tyre = {{-0.095f, 0.35f}};
    for (int i = 0; i <= tread; ++i) {
        const float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(tread);
        tyre.push_back({0.11f * std::sin(a), 0.40f + 0.10f * std::cos(a)});
    }
    tyre.push_back({0.095f, 0.35f});
    // The rubber and the dark parts keep their colour; the rim and spokes take the material's.
    Mesh tyreMesh = lathe(tyre, segments, rubber);
    tyreMesh.setTint(0);
    m.append(tyreMesh);
    // Rim band and its lips.
    m.append(lathe({{-0.085f, 0.315f}, {0.085f, 0.315f}, {0.085f, 0.365f}, {-0.085f, 0.365f}}, segments, metal));
    // Hub, and the brake disc on the +x side.
    Mesh hub = lathe({{-0.1f, 0}, {0.1f, 0}, {0.1f, 0.065f}, {-0.1f, 0.065f}}, around(16, detail), dark);
    hub.append(lathe({{0.075f, 0.08f}, {0.087f, 0.08f}, {0.087f, 0.22f}, {0.075f, 0.22f}}, segments, dark));
    hub.setTint(0);
    m.append(hub);
    // Five spokes from the hub to the rim.
    const Mesh spoke = box({0.04f, 0.27f, 0.05f}, metal);
    for (int i = 0; i < 5; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 5.0f;
        Mat4 t = glm::rotate(Mat4(1), a, Vec3(1, 0, 0));
        t = glm::translate(t, Vec3(0, 0.19f, 0));
        m.append(spoke, t);
    }
    return m;
}

} // namespace

std::span<const std::string_view> MeshLibrary::names() { return kNames; }

bool MeshLibrary::hasDetailLevels(std::string_view name) {
    return name == "sphere" || name == "capsule" || name == "cylinder" || name == "cone" || name == "wheel";
}

bool MeshLibrary::has(std::string_view name) {
    for (std::string_view n : kNames)
        if (n == name) return true;
    return false;
}

Mesh MeshLibrary::build(std::string_view name, int detail) {
    detail = std::clamp(detail, 0, kDetailLevels - 1);
    // Rings from pole to pole stay even, so the equator is one.
    const int rings = std::max(around(16, detail) & ~1, 6), segments = around(24, detail);
    if (name == "cube") return box(Vec3(1));
    if (name == "sphere") return capsule(0.5f, 0, rings, segments);
    if (name == "capsule") return capsule(0.5f, 1, rings, segments);
    if (name == "cylinder") return cylinder(detail);
    if (name == "cone") return cone(detail);
    if (name == "ramp") return ramp();
    if (name == "wheel") return wheel(detail);
    if (name == "plane") {
        Mesh m;
        addQuad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
        m.orientTriangles();
        return m;
    }
    if (name == "quad") {
        Mesh m;
        addQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
        m.orientTriangles();
        return m;
    }
    return {};
}

} // namespace engine
