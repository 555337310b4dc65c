#pragma once
// The sky: a dome around the camera, drawn over the whole view before anything else and without
// depth tests (a software rasteriser colours every pixel faster than it tests the far plane
// against each). Its colour by height (ground colour below the horizon, the fog colour at it,
// the sky colour overhead, a glow around the sun) is worked out per vertex, with rings packed
// around the horizon where it changes fastest, so each pixel only interpolates; the sun's disc
// is a small quad of its own with a per-pixel falloff, drawn only when it can be in view.
#include "engine/math/Types.h"

#include <memory>

namespace engine {

class GlProgram;

struct SkyColors {
    Vec3 sky{0};      // overhead
    Vec3 horizon{0};  // at the horizon (the fog colour)
    Vec3 ground{0};   // below it
    Vec3 sun{0};      // the sun's colour
};

class SkyDome {
public:
    // Needs a current GL 3.3 context.
    SkyDome();
    ~SkyDome();
    SkyDome(const SkyDome&) = delete;
    SkyDome& operator=(const SkyDome&) = delete;

    // `viewProjection` of the camera; only its rotation is used. `sunDirection` is the way the
    // sunlight travels. Leaves the depth test off, depth writes on, blending and face culling
    // off. Returns the number of draw calls.
    int draw(const Mat4& viewProjection, const SkyColors& colors, const Vec3& sunDirection);

private:
    std::unique_ptr<GlProgram> dome_, sun_;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0, emptyVao_ = 0;
    int indexCount_ = 0;
    int domeViewProjection_ = -1, domeSky_ = -1, domeHorizon_ = -1, domeGround_ = -1, domeSunDirection_ = -1,
        domeSunColor_ = -1;
    int sunViewProjection_ = -1, sunDirection_ = -1, sunColor_ = -1, sunSpread_ = -1;
};

} // namespace engine
