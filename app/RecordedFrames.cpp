/*
 * Collects a recording's frames in compact form, with a time for each and extras for some, and
 * expands them into full replay frames on request.
 */
#include "app/RecordedFrames.h"

namespace app {

void RecordedFrames::add(std::vector<engine::InputEvent> input, int width, int height) {
    // times_.size() is the index this frame is about to get, so the extra must be stored before
    // the time is pushed.
    if (!input.empty() || width > 0) extras_.push_back({times_.size(), std::move(input), width, height});
    times_.push_back(0);
}

void RecordedFrames::setLastTime(float dt) {
    if (!times_.empty()) times_.back() = dt;
}

std::vector<ReplayFrame> RecordedFrames::frames() const {
    std::vector<ReplayFrame> out(times_.size());
    for (size_t i = 0; i < times_.size(); ++i) out[i].dt = times_[i];
    for (const Extra& e : extras_) {
        ReplayFrame& f = out[e.frame];
        f.input = e.input;
        f.width = e.width;
        f.height = e.height;
    }
    return out;
}

}  // namespace app
