#pragma once
// The frame-time overlay of a windowed run (F3): frames per second, this frame's time and the
// physics steps it took, at the bottom of the screen. Drawn over the GUI pass; it changes nothing in
// the game, so replays and traces are the same with it on or off.
#include <cstdint>

namespace engine {
class Gui;
}

namespace app {

class FrameOverlay {
public:
    bool shown = false;

    // After each frame: its unscaled time in seconds and the physics steps taken so far.
    void frame(float seconds, int64_t physicsStepsSoFar);
    void draw(engine::Gui& gui) const;

    float fps() const { return fps_; }
    float frameMs() const { return frameMs_; }
    int steps() const { return steps_; }

private:
    float fps_ = 0, frameMs_ = 0;
    int steps_ = 0;
    int64_t lastSteps_ = 0;
};

}  // namespace app
