/*
 * Renders scene depth from the light into a square texture that shaders can sample with hardware
 * comparison. The constructor builds the texture and its framebuffer, so a GL context must be
 * current then and at destruction. Each pass runs begin(), the caller's depth draws using
 * viewProjection(), then end().
 */
#include "engine/render/ShadowMap.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace engine {

ShadowMap::ShadowMap(int size) : size_(size) {
    glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1, 1, 1, 1};  // outside the map: lit
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // Hardware depth comparison gives filtered (soft-edged) lookups in the shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    // There is no colour attachment, so colour output is switched off; GL 3.3 would otherwise
    // report the framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ShadowMap::~ShadowMap() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &depth_);
}

void ShadowMap::begin(const Vec3& focus, const Vec3& lightDirection, float halfExtent) {
    const Vec3 dir = glm::normalize(lightDirection);
    // A near-vertical light is almost parallel to the Y axis, which would make lookAtLH's cross
    // product degenerate.
    const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const float depthRange = 4 * halfExtent;
    // The eye stays at the origin, so the texel grid depends only on the light's direction, not on
    // the focus.
    Mat4 view = glm::lookAtLH(Vec3(0), dir, up);
    // Snap the focus to whole texels in light space.
    const float texel = 2 * halfExtent / static_cast<float>(size_);
    Vec3 f = Vec3(view * Vec4(focus, 1));
    // With halfExtent 30 and size 1000 a texel is 0.06 m, so x = 1.00 becomes 0.96.
    f.x = std::floor(f.x / texel) * texel;
    f.y = std::floor(f.y / texel) * texel;
    const Mat4 proj = glm::orthoLH_NO(f.x - halfExtent, f.x + halfExtent, f.y - halfExtent, f.y + halfExtent,
                                      f.z - depthRange, f.z + depthRange);
    viewProjection_ = proj * view;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // The clear obeys the scissor test and depth mask, hence their setup above.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
}

void ShadowMap::end() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The viewport stays at the map's size, so the next pass must set its own.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace engine
