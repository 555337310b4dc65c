#pragma once
// Where a frame is drawn: a multisampled colour and depth buffer, resolved into a plain colour
// texture that is copied to the window and kept until the next frame, so a screenshot can be
// read back at any time after the frame.
#include <cstdint>
#include <vector>

namespace engine {

class FrameTarget {
public:
    explicit FrameTarget(int samples);
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes the buffers `width` x `height` pixels and binds them for drawing.
    void begin(int width, int height);
    // Resolves the samples and copies the picture to the window's framebuffer.
    void present();
    int width() const { return width_; }
    int height() const { return height_; }
    // RGB rows of the last presented frame, top row first.
    std::vector<uint8_t> readPixels() const;

private:
    void allocate();
    void release();

    int samples_;
    int width_ = 0, height_ = 0;
    unsigned msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;
};

} // namespace engine
