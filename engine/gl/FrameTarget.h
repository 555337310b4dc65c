#pragma once
// Where a frame is drawn. Normally an off-screen colour and depth buffer, copied to the window and
// kept until the next frame so a screenshot can be read back at any time after it; with
// multisampling the samples are first resolved into a plain colour buffer.
// Drawn straight into the window instead, the full-screen copy is saved: only for Mesa's software
// rasterisers, whose swap copies the back buffer to the window and leaves it as it was, so the
// last frame can still be read back from it after the swap. The window has no depth buffer (the
// 3D pass has its own off-screen one): without it llvmpipe fills the 2D layers and the stretched
// 3D pass through its 8-bit fast path, at about half the cost.
//
// The off-screen colour is a texture stored as BGRA, the window's own order, which llvmpipe's
// fast path needs to read it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class FrameTarget {
public:
    // `samples` per pixel (0 or 1: none); `intoWindow` draws into the window's back buffer and
    // ignores `samples`.
    FrameTarget(int samples, bool intoWindow);
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes the buffers `width` x `height` pixels and binds them for drawing.
    void begin(int width, int height);
    // Resolves the samples and copies the picture to the window's framebuffer.
    void present();
    // Copies the picture (off-screen targets) into the window's framebuffer, stretched to
    // `width` x `height` (nearest pixel), and leaves the window's framebuffer bound. With
    // `scissor` (x, y, width, height in the window's pixels) only that part of the window is drawn.
    void stretchIntoWindow(int width, int height, std::optional<std::array<int, 4>> scissor = std::nullopt);
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }
    bool intoWindow() const { return intoWindow_; }
    // RGB rows of the last presented frame, top row first; empty before the first frame.
    std::vector<uint8_t> readPixels() const;

private:
    struct Stretch;
    void allocate();
    void release();
    bool multisampled() const { return samples_ > 1; }

    int samples_;
    bool intoWindow_;
    bool drawn_ = false;
    int width_ = 0, height_ = 0;
    unsigned msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0, resolveDepth_ = 0;  // resolveColor_: a texture
    std::unique_ptr<Stretch> stretch_;                               // made on the first stretch
};

}  // namespace engine
