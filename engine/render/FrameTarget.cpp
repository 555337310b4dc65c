/*
 * Keeps two framebuffers of one size: a multisampled one that takes the drawing and a plain one
 * that takes the resolved colour. A frame runs begin, drawing, present; readPixels can follow
 * because the plain copy stays until the next present or a change of size. The buffers are made on
 * the first begin and remade when the size changes. The GL context must be current throughout, for
 * the constructor and destructor too.
 */
#include "engine/render/FrameTarget.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace engine {

FrameTarget::FrameTarget(int samples) : samples_(samples) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for more samples than the driver offers would make the storage calls in allocate
    // fail.
    samples_ = std::clamp(samples_, 0, static_cast<int>(maxSamples));
}

FrameTarget::~FrameTarget() { release(); }

void FrameTarget::release() {
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
    if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
    // Zeroed so that a second release deletes nothing, and so that begin and readPixels can tell
    // that no buffers exist.
    msaaFbo_ = resolveFbo_ = msaaColor_ = msaaDepth_ = resolveColor_ = 0;
}

void FrameTarget::allocate() {
    release();
    glGenRenderbuffers(1, &msaaColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width_, height_);
    glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    // The sample count must match the colour buffer's, or the framebuffer is incomplete and cannot
    // be drawn to.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width_, height_);
    glGenFramebuffers(1, &msaaFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);

    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void FrameTarget::begin(int width, int height) {
    // A window of zero size still gets a 1 x 1 target, so the buffers have valid storage.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width != width_ || height != height_ || !msaaFbo_) {
        width_ = width;
        height_ = height;
        allocate();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glViewport(0, 0, width_, height_);
}

void FrameTarget::present() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // This blit resolves the samples. The next one copies the plain result to the window, leaving
    // it in place for readPixels.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> FrameTarget::readPixels() const {
    std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * 3);
    if (!resolveFbo_) return {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    // Rows must be packed tightly: the default alignment of 4 would pad a row of 5 pixels from 15
    // bytes to 16 and write past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's first row is the bottom one.
    const size_t stride = static_cast<size_t>(width_) * 3;
    // With a height of 3, output row 0 is copied from row 2, row 1 from itself and row 2 from row
    // 0.
    std::vector<uint8_t> flipped(rows.size());
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(height_ - 1 - y) * stride], stride);
    return flipped;
}

} // namespace engine
