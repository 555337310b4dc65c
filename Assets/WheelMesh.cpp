#include "WheelMesh.h"

#include "engine/render/MeshLibrary.h"
#include "engine/render/Shapes.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

using engine::shapes::box;
using engine::shapes::lathe;
using engine::shapes::segmentsAround;

engine::Mesh motorbikeWheel(int detail) {
    const engine::Vec4 rubber(0.09f, 0.09f, 0.10f, 1);
    const engine::Vec4 metal(0.82f, 0.83f, 0.86f, 1);
    const engine::Vec4 dark(0.30f, 0.31f, 0.33f, 1);
    const int segments = segmentsAround(36, detail);
    const int tread = std::max(segmentsAround(30, detail) / 3, 3);
    engine::Mesh m;
    // Tyre: the bead sits on the rim at r = 0.35; the sidewalls rise to r = 0.40 and the tread
    // rounds over the top to r = 0.5, 0.22 wide.
    std::vector<engine::Vec2> tyre = {{-0.095f, 0.35f}};
    for (int i = 0; i <= tread; ++i) {
        const float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(tread);
        tyre.push_back({0.11f * std::sin(a), 0.40f + 0.10f * std::cos(a)});
    }
    tyre.push_back({0.095f, 0.35f});
    // The rubber and the dark parts keep their colour; the rim and spokes take the material's.
    engine::Mesh tyreMesh = lathe(tyre, segments, rubber);
    tyreMesh.setTint(0);
    m.append(tyreMesh);
    // Rim band and its lips.
    m.append(lathe({{-0.085f, 0.315f}, {0.085f, 0.315f}, {0.085f, 0.365f}, {-0.085f, 0.365f}}, segments, metal));
    // Hub, and the brake disc on the +x side.
    engine::Mesh hub =
        lathe({{-0.1f, 0}, {0.1f, 0}, {0.1f, 0.065f}, {-0.1f, 0.065f}}, segmentsAround(16, detail), dark);
    hub.append(lathe({{0.075f, 0.08f}, {0.087f, 0.08f}, {0.087f, 0.22f}, {0.075f, 0.22f}}, segments, dark));
    hub.setTint(0);
    m.append(hub);
    // Five spokes from the hub to the rim.
    const engine::Mesh spoke = box({0.04f, 0.27f, 0.05f}, metal);
    for (int i = 0; i < 5; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 5.0f;
        engine::Mat4 t = glm::rotate(engine::Mat4(1), a, engine::Vec3(1, 0, 0));
        t = glm::translate(t, engine::Vec3(0, 0.19f, 0));
        m.append(spoke, t);
    }
    return m;
}

void registerGameShapes(engine::MeshLibrary& library) { library.define("wheel", motorbikeWheel, true); }
