#pragma once
// The sky: a dome around the camera at the far plane, drawn after the opaque meshes with the
// depth test, so only the pixels nothing else covers are shaded (with a cloud layer a pixel's
// shading costs much more than its depth test). Its colour by height (ground colour below the
// horizon, the fog colour at it, the sky colour overhead, a glow around the sun) is worked out
// per vertex, with rings packed around the horizon where it changes fastest, so each pixel only
// interpolates; the sun's disc is a small quad of its own with a per-pixel falloff, drawn only when it can be in view. A cloud
// layer, when given, costs one texture look-up per pixel above the horizon.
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

struct SkyClouds {
    unsigned texture = 0;  // GL texture, repeating; 0: none
    float scale = 0.35f;   // RenderLook::cloudScale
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
    int draw(const Mat4& viewProjection, const SkyColors& colors, const Vec3& sunDirection,
             const SkyClouds& clouds = {});

private:
    const GlProgram& dome(bool cloudy);
    const GlProgram& sun();

    std::unique_ptr<GlProgram> dome_, cloudy_, sun_;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0, emptyVao_ = 0;
    int indexCount_ = 0;
    struct DomeUniforms {
        int viewProjection = -1, sky = -1, horizon = -1, ground = -1, sunDirection = -1, sunColor = -1, cloudScale = -1;
    };
    DomeUniforms domeUniforms_, cloudyUniforms_;
    int sunViewProjection_ = -1, sunDirection_ = -1, sunColor_ = -1, sunSpread_ = -1;
};

}  // namespace engine
