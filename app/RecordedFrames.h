#pragma once
// The frames of a replay being recorded, kept small: a frame time each, and the input and screen
// size only for the frames that had any. A windowed run records all of itself (last-ride.json),
// and most frames of a long session carry neither, so it grows by four bytes a frame, not by a
// whole ReplayFrame (ten times that).
#include "app/Replay.h"

#include <cstddef>
#include <vector>

namespace app {

class RecordedFrames {
public:
    // A frame, its time set later (setLastTime); width 0: the screen kept its size.
    void add(std::vector<engine::InputEvent> input, int width = 0, int height = 0);
    void setLastTime(float dt);
    size_t size() const { return times_.size(); }
    bool empty() const { return times_.empty(); }
    // As a replay holds them.
    std::vector<ReplayFrame> frames() const;

private:
    struct Extra {
        size_t frame = 0;
        std::vector<engine::InputEvent> input;
        int width = 0, height = 0;
    };
    std::vector<float> times_;
    std::vector<Extra> extras_;  // by frame
};

}  // namespace app
