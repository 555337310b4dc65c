#pragma once
// The depth map of the shadow-casting light: an orthographic view along the light over a square
// area around the point the main camera looks at. The square moves in steps of whole texels so
// shadow edges do not crawl while the camera moves.
//
// Casters that keep still are drawn once into a cache, which is copied into the map each frame
// before the moving ones are drawn over it: on a software rasteriser the ground alone would
// otherwise fill every texel of the map every frame. To keep the cache valid for longer the
// square moves in coarser steps (an eighth of its half side) while the camera travels.
// Only the texels the moving casters drew over last frame or draw over this frame are copied
// back from the cache: the rest of the map still holds it.
#include "engine/math/Types.h"

namespace engine {

class ShadowMap {
public:
    // Texels [x0, x1) x [y0, y1) of the map.
    struct Region {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        Region joined(const Region& o) const;
    };

    explicit ShadowMap(int size);
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Aims the map at `focus`; `halfExtent` in metres. True when its view changed, which
    // leaves the cache out of date.
    bool aim(const Vec3& focus, const Vec3& lightDirection, float halfExtent);
    // Clears the cache and binds it for drawing the casters that keep still.
    void beginCache();
    // The texels whose depth a caster inside the sphere can set (empty when it is off the map).
    Region footprint(const Vec3& centre, float radius) const;
    // Binds the map for drawing the moving casters, which draw only within `region`, over the
    // cache; the map is sampled this frame.
    void beginMoving(const Region& region);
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
    bool mapHoldsCache_ = false;  // the map is the cache but for `drawn_`
    Region drawn_;                // where moving casters drew into the map since it was
};

}  // namespace engine
