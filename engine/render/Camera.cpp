#include "engine/render/Camera.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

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
    if (clear != "sky" && clear != "color" && clear != "depth" && clear != "none")
        return "clear: expected \"sky\", \"color\", \"depth\" or \"none\", got \"" + clear + "\"";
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
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect > 0 ? aspect : 1.0f, nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const {
    const float vw = viewport.z * static_cast<float>(screenWidth);
    const float vh = viewport.w * static_cast<float>(screenHeight);
    const Vec4 view = viewMatrix() * Vec4(world, 1);
    const Vec4 clip = projectionMatrix(vh > 0 ? vw / vh : 1.0f) * view;
    const float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    const Vec2 ndc(clip.x / w, clip.y / w);
    return {viewport.x * static_cast<float>(screenWidth) + (ndc.x * 0.5f + 0.5f) * vw,
            viewport.y * static_cast<float>(screenHeight) + (ndc.y * 0.5f + 0.5f) * vh, view.z};
}

Camera* Camera::main(Runtime& runtime) {
    Camera* best = nullptr;
    for (Camera* c : runtime.componentsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->object().tag == "MainCamera") return c;
        if (!best || c->depth < best->depth) best = c;
    }
    return best;
}

} // namespace engine
