/*
 * Owns the buffers a frame is rendered into and moves the finished picture out of them. A frame
 * goes from begin(), which binds the buffer to draw in, through the caller's draws to present() or
 * stretchIntoWindow(), which copy it to framebuffer 0. With multisampling the draws land in
 * msaaFbo_ and reach resolveFbo_ only during that copy; without it they go to resolveFbo_
 * directly. readPixels() reads resolveFbo_, so it has to come after the copy. When drawing into
 * the window, only the size is tracked and framebuffer 0 is bound. Everything here needs a current
 * GL context.
 */
#include "engine/gl/FrameTarget.h"

#include "engine/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// One triangle over the whole viewport, reading the picture texel for pixel (nearest): llvmpipe
// draws a plain texture read like this through its fast path, and its framebuffer blit does not.
const char* const kStretchVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vUv runs from 0 to 1 over the viewport: vertices 0, 1 and 2 get uv (0,0), (2,0) and (0,2), at
// clip positions (-1,-1), (3,-1) and (-1,3), and what lies outside the viewport is clipped away.
const char* const kStretchFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() { fragColor = texture(uPicture, vUv); }
)";

}  // namespace

// GL objects only the stretching path needs. The vertex array has no attributes, but a core
// profile refuses to draw with none bound.
struct FrameTarget::Stretch {
    GlProgram program{kStretchVertex, kStretchFragment, "stretch"};
    unsigned vao = 0;
    Stretch() {
        glGenVertexArrays(1, &vao);
        // set() writes to the program in use, so it has to be bound first. Unit 0 is where
        // stretchIntoWindow() binds the picture.
        program.use();
        program.set("uPicture", 0);
    }
    ~Stretch() { glDeleteVertexArrays(1, &vao); }
    Stretch(const Stretch&) = delete;
    Stretch& operator=(const Stretch&) = delete;
};

// Settles the sample count for good; buffers wait for the first begin(), when the size is known.
// Asking for 8 where the driver allows 4 gives 4, and 1 becomes 0, so samples() is either 0 or at
// least 2.
FrameTarget::FrameTarget(int samples, bool intoWindow) : samples_(samples), intoWindow_(intoWindow) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::clamp(samples_, 0, static_cast<int>(maxSamples));
    if (samples_ == 1 || intoWindow_) samples_ = 0;
}

FrameTarget::~FrameTarget() { release(); }

// Zeroing the names lets this run again without deleting twice, and a zero resolveFbo_ tells
// begin() that there is nothing to draw in yet.
void FrameTarget::release() {
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteTextures(1, &resolveColor_);
    for (unsigned* rb : {&msaaColor_, &msaaDepth_, &resolveDepth_})
        if (*rb) glDeleteRenderbuffers(1, rb);
    msaaFbo_ = resolveFbo_ = msaaColor_ = msaaDepth_ = resolveColor_ = resolveDepth_ = 0;
}

// Builds the buffers at width_ x height_, which begin() sets first. The old picture is lost, and
// the framebuffer left bound is resolveFbo_, so begin() binds the right one afterwards.
void FrameTarget::allocate() {
    release();
    const auto storage = [&](GLenum format, int samples) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width_, height_);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, width_, height_);
        return rb;
    };
    // Colour and depth must have the same sample count, or the framebuffer is incomplete.
    if (multisampled()) {
        msaaColor_ = storage(GL_RGBA8, samples_);
        msaaDepth_ = storage(GL_DEPTH24_STENCIL8, samples_);
        glGenFramebuffers(1, &msaaFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    }
    // Unsized RGBA given as BGRA bytes: Mesa then keeps it in BGRA order.
    glGenTextures(1, &resolveColor_);
    glBindTexture(GL_TEXTURE_2D, resolveColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_, 0);
    // With multisampling only colour is resolved, so resolveFbo_ needs depth only when it is drawn
    // into directly.
    if (!multisampled()) {
        resolveDepth_ = storage(GL_DEPTH24_STENCIL8, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, resolveDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// A minimised window can report a size of 0, which is raised to 1 so that the attachments stay
// valid. Buffers are remade only when the size changes; otherwise last frame's contents are still
// there and clearing is left to the caller.
void FrameTarget::begin(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (intoWindow_) {
        width_ = width;
        height_ = height;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        if (width != width_ || height != height_ || !resolveFbo_) {
            width_ = width;
            height_ = height;
            allocate();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, multisampled() ? msaaFbo_ : resolveFbo_);
    }
    glViewport(0, 0, width_, height_);
}

// Copies at the picture's own size, so it takes the plain blit below. drawn_ is set even when
// drawing into the window, where there is nothing to copy, because readPixels() depends on it.
void FrameTarget::present() {
    drawn_ = true;
    stretchIntoWindow(width_, height_);
}

void FrameTarget::stretchIntoWindow(int width, int height, std::optional<std::array<int, 4>> scissor) {
    if (intoWindow_) return;
    // Blits obey the scissor: a rectangle left over from earlier drawing would cut the resolve
    // short.
    glDisable(GL_SCISSOR_TEST);
    // A multisampled blit cannot scale, so the samples are resolved at the picture's own size
    // first and any stretching reads the result.
    if (multisampled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Set only after the resolve, so that it limits what is written to the window and not the
    // picture kept for readPixels().
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor((*scissor)[0], (*scissor)[1], (*scissor)[2], (*scissor)[3]);
    }
    if (width == width_ && height == height_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Nearest: on a software rasteriser a filtered stretch of the whole window costs more than
    // a fifth of a ride frame; at half size it simply doubles each pixel.
    if (!stretch_) stretch_ = std::make_unique<Stretch>();
    // From here on the viewport is the window's, and depth test, blending and culling stay off:
    // later passes have to set what they need.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolveColor_);
    stretch_->program.use();
    glBindVertexArray(stretch_->vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
}

// Returns an empty vector until present() has run once; stretchIntoWindow() alone does not count.
std::vector<uint8_t> FrameTarget::readPixels() const {
    if (!drawn_) return {};
    std::vector<uint8_t> rows(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, intoWindow_ ? 0 : resolveFbo_);
    if (intoWindow_) glReadBuffer(GL_BACK);
    // Rows are packed without padding. At GL's default alignment of 4, a row 5 pixels wide would
    // take 16 bytes instead of 15 and the read would run past the end of `rows`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's first row is the bottom one.
    const size_t stride = static_cast<size_t>(width_) * 3;
    std::vector<uint8_t> flipped(rows.size());
    // With a height of 3, output row 0 comes from row 2, row 1 from itself and row 2 from row 0.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(height_ - 1 - y) * stride],
                    stride);
    return flipped;
}

}  // namespace engine
