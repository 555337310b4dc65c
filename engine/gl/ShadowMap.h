#pragma once
// The depth map of the shadow-casting light: an orthographic view along the light over a square
// area around the point the main camera looks at. The square moves in steps of whole texels so
// shadow edges do not crawl while the camera moves.
//
// Casters that keep still are drawn once into a cache, which is copied into the map each frame
// before the moving ones are drawn over it: on a software rasteriser the ground alone would
// otherwise fill every texel of the map every frame. To keep the cache valid for longer the
// square moves in coarser steps (an eighth of its half side) while the camera travels.
#include "engine/math/Types.h"

namespace engine {

class ShadowMap {
public:
    explicit ShadowMap(int size);
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Aims the map at `focus`; `halfExtent` in metres. True when its view changed, which
    // leaves the cache out of date.
    bool aim(const Vec3& focus, const Vec3& lightDirection, float halfExtent);
    // Clears the cache and binds it for drawing the casters that keep still.
    void beginCache();
    // Binds the map for drawing the moving casters over a copy of the cache; the map is
    // sampled this frame.
    void beginMoving();
    void end();
    // With no moving casters this frame the cache is sampled as it is, without the copy.
    void sampleCache() { sampled_ = cacheDepth_; }
    // World to the map's clip space.
    const Mat4& viewProjection() const { return viewProjection_; }
    // The texture to sample this frame.
    unsigned texture() const { return sampled_; }
    int size() const { return size_; }

private:
    void bindForDrawing(unsigned fbo) const;

    int size_;
    unsigned fbo_ = 0, depth_ = 0, cacheFbo_ = 0, cacheDepth_ = 0;
    unsigned sampled_ = 0;
    bool copyImage_ = false;  // GL_ARB_copy_image: the cache is copied without drawing
    Mat4 viewProjection_{1};
    Vec3 aimedAt_{0}, aimedAlong_{0};
    float aimedExtent_ = -1;
};

} // namespace engine
