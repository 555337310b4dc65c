#pragma once
// A view into the scene. Enabled cameras on active objects are drawn in order of depth (lowest
// first). Left-handed: the camera looks along its +z, x to the right, y up.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/math/Ray.h"
#include "engine/math/Types.h"

#include <string>

namespace engine {

// What is cleared before a camera draws: the RenderSettings sky (or the clear colour without
// one), the clear colour, only the depth (it draws over the cameras before it) or nothing.
// Scene files name it "sky", "color", "depth" or "none".
enum class CameraClear { Sky, Color, Depth, None };

template <>
struct FieldCodec<CameraClear> {
    static void load(const Json& j, CameraClear& v, LoadContext& ctx);
    static Json save(const CameraClear& v);
    static void copy(const CameraClear& s, CameraClear& d, const CloneMap&) { d = s; }
};

class Camera : public Component {
    WHEELIE_COMPONENT(Camera)
public:
    static void reflect(TypeBuilder<Camera>& t);
    std::string validate() const override;

    float fieldOfView = 60;  // degrees, vertical
    float nearClip = 0.3f;   // m
    float farClip = 1000;    // m
    float depth = 0;         // draw order, lowest first
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    CameraClear clear = CameraClear::Sky;
    Vec4 viewport{0, 0, 1, 1};  // x, y, width, height as fractions of the screen, from the bottom left

    // World to camera space, ignoring the object's scale.
    Mat4 viewMatrix() const;
    // Camera space to clip space for a viewport of `aspect` = width / height.
    Mat4 projectionMatrix(float aspect) const;
    // Pixels from the bottom left of the screen; z is the distance in front of the camera in metres
    // (negative behind it).
    Vec3 worldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const;
    // The ray from the near plane through a pixel (from the bottom left of the screen), the
    // inverse of worldToScreenPoint: taps pick objects with it.
    Ray screenPointToRay(Vec2 pixel, int screenWidth, int screenHeight) const;

    // The camera tagged "MainCamera", otherwise the enabled camera with the lowest depth.
    static Camera* main(Runtime& runtime);
};

}  // namespace engine
