/*
 * Turns an object's transform and a camera's lens and viewport settings into view and projection
 * matrices, and maps points between world and screen. worldToScreenPoint runs a point through
 * viewMatrix and projectionMatrix and scales the result into the viewport. screenPointToRay goes
 * the other way with plain trigonometry instead of an inverted matrix, so both must keep the same
 * pixel origin, aspect fallback and field of view. Nothing is cached: these calls read the current
 * transform each time. Camera::main picks a camera by tag and depth, and the codec translates
 * clear modes to and from scene text.
 */
#include "engine/render/Camera.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace engine {

namespace {

constexpr std::array<std::pair<CameraClear, const char*>, 4> kClearNames{{{CameraClear::Sky, "sky"},
                                                                          {CameraClear::Color, "color"},
                                                                          {CameraClear::Depth, "depth"},
                                                                          {CameraClear::None, "none"}}};

}  // namespace

void FieldCodec<CameraClear>::load(const Json& j, CameraClear& v, LoadContext& ctx) {
    if (j.is_string())
        for (const auto& [mode, name] : kClearNames)
            if (j.get<std::string>() == name) {
                v = mode;
                return;
            }
    ctx.fail("\"sky\", \"color\", \"depth\" or \"none\"", j);
}

Json FieldCodec<CameraClear>::save(const CameraClear& v) {
    for (const auto& [mode, name] : kClearNames)
        if (mode == v) return name;
    return "sky";
}

void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth)
        .field("clearColor", &Camera::clearColor)
        .field("clear", &Camera::clear)
        .field("viewport", &Camera::viewport);
}

std::string Camera::validate() const {
    // The comparisons are negated so that a NaN, which compares false, is rejected too.
    if (!(fieldOfView > 0 && fieldOfView < 180)) return "fieldOfView: expected degrees between 0 and 180";
    if (!(nearClip > 0 && farClip > nearClip)) return "nearClip / farClip: expected 0 < nearClip < farClip";
    return {};
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    const Mat4 world = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

Mat4 Camera::projectionMatrix(float aspect) const {
    // The _NO variant maps depth to -1..1, the OpenGL convention. A zero or negative aspect
    // becomes 1, which keeps the matrix finite.
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect > 0 ? aspect : 1.0f, nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const {
    const float vw = viewport.z * static_cast<float>(screenWidth);
    const float vh = viewport.w * static_cast<float>(screenHeight);
    const Vec4 view = viewMatrix() * Vec4(world, 1);
    const Vec4 clip = projectionMatrix(vh > 0 ? vw / vh : 1.0f) * view;
    // A point level with the camera has a w near 0; this floor keeps the division finite.
    const float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    const Vec2 ndc(clip.x / w, clip.y / w);
    // With viewport (0.5, 0, 0.5, 1) on a screen 800 wide, vw is 400, so ndc.x = 0 lands at 400 +
    // 200 = 600, the middle of the right half.
    return {viewport.x * static_cast<float>(screenWidth) + (ndc.x * 0.5f + 0.5f) * vw,
            viewport.y * static_cast<float>(screenHeight) + (ndc.y * 0.5f + 0.5f) * vh, view.z};
}

Ray Camera::screenPointToRay(Vec2 pixel, int screenWidth, int screenHeight) const {
    const float vw = viewport.z * static_cast<float>(screenWidth);
    const float vh = viewport.w * static_cast<float>(screenHeight);
    const float aspect = vh > 0 ? vw / vh : 1.0f;
    const float nx = vw > 0 ? (pixel.x - viewport.x * static_cast<float>(screenWidth)) / vw * 2 - 1 : 0;
    const float ny = vh > 0 ? (pixel.y - viewport.y * static_cast<float>(screenHeight)) / vh * 2 - 1 : 0;
    // At 60 degrees, near 0.3 and a full 800 x 600 viewport, pixel (800, 300) gives nx = 1, ny = 0
    // and tanHalf = 0.577, so the local point is about (0.231, 0, 0.3).
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // Camera space looks along +z; the point on the near plane under the pixel.
    const Vec3 local(nx * tanHalf * aspect * nearClip, ny * tanHalf * nearClip, nearClip);
    const Transform& t = transform();
    const Quat r = t.rotation();
    return {t.position() + r * local, glm::normalize(r * local)};
}

Camera* Camera::main(Runtime& runtime) {
    Camera* best = nullptr;
    for (Camera* c : runtime.componentsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->object().tag == "MainCamera") return c;
        // The strict comparison keeps the first camera found when depths tie. The scan goes on
        // after a candidate is found because a tagged camera may still follow; null means no
        // camera is active.
        if (!best || c->depth < best->depth) best = c;
    }
    return best;
}

}  // namespace engine
