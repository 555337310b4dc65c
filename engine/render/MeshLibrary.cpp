/*
 * Builds the built-in unit shapes by name and keeps a list of shapes added at run time. build
 * clamps the detail level, asks the added shapes first and only then compares the built-in names,
 * so an added shape replaces a built-in one of the same name; hasDetailLevels follows the same
 * order. Round shapes come from a row-by-row capsule or a turned profile, flat ones from quads and
 * triangles. Every call makes a new mesh, and nothing built is kept here.
 */
#include "engine/render/MeshLibrary.h"

#include "engine/render/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::array<std::string_view, 8> kNames = {"cube",  "sphere", "cylinder", "capsule",
                                                    "plane", "quad",   "cone",     "ramp"};

using shapes::addQuad;
using shapes::addTriangle;
using shapes::box;
using shapes::lathe;
int around(int full, int detail) { return shapes::segmentsAround(full, detail); }

// A sphere of radius r whose two halves are pulled apart by `straight` along y (a capsule).
Mesh capsule(float r, float straight, int rings, int segments) {
    Mesh m;
    // Rows from the top pole to the bottom one; the equator row appears twice when pulled apart.
    struct Row {
        float phi;
        float shift;
    };
    std::vector<Row> rows;
    // Both loops include rings / 2, which gives the two equator rows: 16 rings make 9 + 9 = 18
    // rows. With straight = 0 the two coincide and the band between them has no area.
    for (int i = 0; i <= rings / 2; ++i)
        rows.push_back({kPi * static_cast<float>(i) / static_cast<float>(rings), straight * 0.5f});
    for (int i = rings / 2; i <= rings; ++i)
        rows.push_back({kPi * static_cast<float>(i) / static_cast<float>(rings), -straight * 0.5f});
    const float height = 2 * r + straight;
    for (size_t i = 0; i < rows.size(); ++i) {
        // One vertex more than there are segments: the last repeats the first position with u = 1,
        // so the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n(std::sin(rows[i].phi) * std::cos(t), std::cos(rows[i].phi),
                         std::sin(rows[i].phi) * std::sin(t));
            const Vec3 p = n * r + Vec3(0, rows[i].shift, 0);
            // v runs from 0 at the top to 1 at the bottom. For r = 0.5 and straight = 1 the height
            // is 2, so y = 1 gives 0 and y = -1 gives 1.
            m.vertices.push_back(
                Vertex{p, n, Vec4(1), {static_cast<float>(s) / static_cast<float>(segments), 0.5f - p.y / height}});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    // At the poles a row is one point: there each quad is a single triangle.
    for (uint32_t i = 0; i + 1 < rows.size(); ++i)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // a and b lie on this row, c and d below them on the next. With 24 segments the stride
            // is 25, so row 1, segment 2 gives a = 27, b = 28, c = 52, d = 53.
            const uint32_t a = i * stride + s, b = a + 1, c = a + stride, d = c + 1;
            if (i + 2 < rows.size()) m.indices.insert(m.indices.end(), {a, c, d});
            if (i > 0) m.indices.insert(m.indices.end(), {a, d, b});
        }
    m.orientTriangles();
    return m;
}

// A quarter turn about z carries +x to +y, for profiles laid out along x. It does not mirror, so
// append keeps the winding.
Mat4 xAxisToY() { return glm::rotate(Mat4(1), kPi / 2, Vec3(0, 0, 1)); }

Mesh cylinder(int detail) {
    Mesh m;
    m.append(lathe({{-0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, around(24, detail), Vec4(1)), xAxisToY());
    return m;
}

Mesh cone(int detail) {
    Mesh m;
    // The profile point at x = 0.5 with radius 0 becomes the tip at y = 0.5, and the base of
    // radius 0.5 ends up at y = -0.5.
    m.append(lathe({{0.5f, 0}, {-0.5f, 0.5f}, {-0.5f, 0}}, around(24, detail), Vec4(1)), xAxisToY());
    return m;
}

Mesh ramp() {
    Mesh m;
    const float h = 0.5f;
    // Floor, back wall and slope.
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    // The slope climbs from the low edge at z = -h to the top of the back wall at z = h, so its
    // normal leans up and towards -z.
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, glm::normalize(Vec3(0, 1, -1)));
    addTriangle(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-1, 0, 0});
    addTriangle(m, {h, -h, -h}, {h, -h, h}, {h, h, h}, {1, 0, 0});
    // The two side triangles list their corners in the same order but face opposite ways, so one
    // of them has to be turned.
    m.orientTriangles();
    return m;
}

}  // namespace

std::vector<std::string_view> MeshLibrary::names() const {
    // The views of added shapes point into defined_, so use them before the next define, which may
    // replace or move those strings.
    std::vector<std::string_view> out(kNames.begin(), kNames.end());
    for (const Defined& d : defined_) out.push_back(d.name);
    return out;
}

const MeshLibrary::Defined* MeshLibrary::definedShape(std::string_view name) const {
    for (const Defined& d : defined_)
        if (d.name == name) return &d;
    return nullptr;
}

void MeshLibrary::define(std::string name, Builder build, bool detailLevels) {
    for (Defined& d : defined_)
        if (d.name == name) {
            // Replacing in place keeps names unique among the added shapes. The name is moved only
            // after it matched, so it is still whole for the push_back below.
            d = Defined{std::move(name), std::move(build), detailLevels};
            return;
        }
    defined_.push_back(Defined{std::move(name), std::move(build), detailLevels});
}

bool MeshLibrary::hasDetailLevels(std::string_view name) const {
    if (const Defined* d = definedShape(name)) return d->detailLevels;
    return name == "sphere" || name == "capsule" || name == "cylinder" || name == "cone";
}

bool MeshLibrary::has(std::string_view name) const {
    for (std::string_view n : kNames)
        if (n == name) return true;
    return definedShape(name) != nullptr;
}

Mesh MeshLibrary::build(std::string_view name, int detail) const {
    detail = std::clamp(detail, 0, kDetailLevels - 1);
    if (const Defined* d = definedShape(name)) return d->build(detail);
    // Rings from pole to pole stay even, so the equator is one.
    const int rings = std::max(around(16, detail) & ~1, 6), segments = around(24, detail);
    if (name == "cube") return box(Vec3(1));
    if (name == "sphere") return capsule(0.5f, 0, rings, segments);
    if (name == "capsule") return capsule(0.5f, 1, rings, segments);
    if (name == "cylinder") return cylinder(detail);
    if (name == "cone") return cone(detail);
    if (name == "ramp") return ramp();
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
    // An unknown name gives an empty mesh instead of an error; has() tells beforehand whether a
    // name is known.
    return {};
}

}  // namespace engine
