/*
 * Keeps two depth textures of equal size, a cache for casters at rest and a map that adds the
 * moving ones, and tells which to sample. aim sets the matrix and must come first, since footprint
 * and the drawing depend on it. When it reports a change, the cache has to be refilled between
 * beginCache and end. A frame then either draws its moving casters between beginMoving and end, or
 * calls sampleCache. mapHoldsCache_ and drawn_ record from frame to frame where the map differs
 * from the cache.
 */
#include "engine/gl/ShadowMap.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

void makeDepthTarget(int size, unsigned& texture, unsigned& fbo) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // 16 bits resolve 4 mm over the map's depth range at the default extent, finer than its bias;
    // with the cache there are two maps to keep.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1, 1, 1, 1};  // outside the map: lit
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // Hardware depth comparison gives filtered (soft-edged) lookups in the shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A look-up gives 1 where the tested depth is at most the stored one, so the border's depth of
    // 1 reads as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

ShadowMap::ShadowMap(int size) : size_(size) {
    makeDepthTarget(size_, depth_, fbo_);
    makeDepthTarget(size_, cacheDepth_, cacheFbo_);
    sampled_ = depth_;
    copyImage_ = epoxy_has_gl_extension("GL_ARB_copy_image");
}

ShadowMap::~ShadowMap() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteFramebuffers(1, &cacheFbo_);
    glDeleteTextures(1, &depth_);
    glDeleteTextures(1, &cacheDepth_);
}

bool ShadowMap::aim(const Vec3& focus, const Vec3& lightDirection, float halfExtent) {
    const Vec3 dir = glm::normalize(lightDirection);
    // For a light pointing almost straight up or down, the usual up vector is nearly parallel to
    // the view and gives no stable sideways axis.
    const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const float depthRange = 4 * halfExtent;
    const Mat4 view = glm::lookAtLH(Vec3(0), dir, up);
    // Whole texels keep edges still; steps of many texels keep the cache for longer.
    const float texel = 2 * halfExtent / static_cast<float>(size_);
    // With a half side of 40 m and 2048 texels, a texel is 0.0390625 m and the step is 128 of
    // them, 5 m; a focus at 12.3 snaps to 10. On a very coarse map the floor gives 0, and max
    // keeps the step at one texel.
    const float step = std::max(texel, std::floor(halfExtent / 8 / texel) * texel);
    Vec3 f = Vec3(view * Vec4(focus, 1));
    f.x = std::floor(f.x / step) * step;
    f.y = std::floor(f.y / step) * step;
    f.z = std::floor(f.z / step) * step;
    if (f == aimedAt_ && dir == aimedAlong_ && halfExtent == aimedExtent_) return false;
    aimedAt_ = f;
    aimedAlong_ = dir;
    aimedExtent_ = halfExtent;
    const Mat4 proj = glm::orthoLH_NO(f.x - halfExtent, f.x + halfExtent, f.y - halfExtent, f.y + halfExtent,
                                      f.z - depthRange, f.z + depthRange);
    viewProjection_ = proj * view;
    return true;
}

ShadowMap::Region ShadowMap::Region::joined(const Region& o) const {
    // A default region sits at the origin, so running it through min and max would stretch the
    // result to texel 0.
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

ShadowMap::Region ShadowMap::footprint(const Vec3& centre, float radius) const {
    const Vec4 clip = viewProjection_ * Vec4(centre, 1);
    const float half = 0.5f * static_cast<float>(size_);
    const float cx = (clip.x + 1) * half, cy = (clip.y + 1) * half;
    // Orthographic: the sphere covers a disc of its own radius, here in texels, plus a texel of
    // rasterising slack each way.
    const float r = radius / aimedExtent_ * half + 2;
    // At 2048 texels and a 40 m half side, a 1 m sphere has r = 25.6 + 2 = 27.6, and in the middle
    // of the map it spans 996 to 1052.
    Region region{static_cast<int>(std::floor(cx - r)), static_cast<int>(std::floor(cy - r)),
                  static_cast<int>(std::ceil(cx + r)), static_cast<int>(std::ceil(cy + r))};
    region.x0 = std::clamp(region.x0, 0, size_);
    region.y0 = std::clamp(region.y0, 0, size_);
    region.x1 = std::clamp(region.x1, 0, size_);
    region.y1 = std::clamp(region.y1, 0, size_);
    return region.empty() ? Region{} : region;
}

void ShadowMap::bindForDrawing(unsigned fbo) const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size_, size_);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
}

void ShadowMap::beginCache() {
    bindForDrawing(cacheFbo_);
    glClear(GL_DEPTH_BUFFER_BIT);
    mapHoldsCache_ = false;
}

void ShadowMap::beginMoving(const Region& region) {
    // drawn_ counts even when this frame's region is empty, so the last moving shadows are wiped.
    // Boxes {10, 10, 20, 20} and {15, 15, 30, 30} copy 20 by 20 texels.
    const Region copy = mapHoldsCache_ ? drawn_.joined(region) : Region{0, 0, size_, size_};
    if (!copy.empty()) {
        const int w = copy.x1 - copy.x0, h = copy.y1 - copy.y0;
        if (copyImage_) {
            glCopyImageSubData(cacheDepth_, GL_TEXTURE_2D, 0, copy.x0, copy.y0, 0, depth_, GL_TEXTURE_2D, 0, copy.x0,
                               copy.y0, 0, w, h, 1);
        } else {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, cacheFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
            glBlitFramebuffer(copy.x0, copy.y0, copy.x1, copy.y1, copy.x0, copy.y0, copy.x1, copy.y1,
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
    }
    mapHoldsCache_ = true;
    // The region has to cover all that is drawn next, as depth left outside it would not be
    // restored by the next copy.
    drawn_ = region;
    bindForDrawing(fbo_);
    sampled_ = depth_;
}

// The viewport stays at the map's size, so whoever draws next has to set its own.
void ShadowMap::end() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine
