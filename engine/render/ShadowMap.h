#pragma once
// The depth map of the shadow-casting light: an orthographic view along the light over a square
// area around the point the main camera looks at, snapped to whole texels so shadow edges do not
// crawl while the camera moves.
#include "engine/math/Types.h"

namespace engine {

class ShadowMap {
public:
    explicit ShadowMap(int size);
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Aims the map and binds it for drawing depth. `halfExtent` in metres.
    void begin(const Vec3& focus, const Vec3& lightDirection, float halfExtent);
    void end();
    // World to the map's clip space.
    const Mat4& viewProjection() const { return viewProjection_; }
    unsigned texture() const { return depth_; }
    int size() const { return size_; }

private:
    int size_;
    unsigned fbo_ = 0, depth_ = 0;
    Mat4 viewProjection_{1};
};

} // namespace engine
