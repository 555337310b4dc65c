#include "app/FramePacer.h"

namespace app {

FramePacer::FramePacer(const Settings& settings) : settings_(settings) {
    if (settings_.maxFps && *settings_.maxFps > 0) {
        cap_ = settings_.maxFps;
    } else if (settings_.vsync && settings_.swapInterval == 0) {
        // The driver says outright that it will not wait.
        vsyncIgnored_ = true;
        cap_ = refreshHz();
    }
}

double FramePacer::refreshHz() const { return settings_.refreshHz > 0 ? settings_.refreshHz : kUnknownRefreshHz; }

std::optional<FramePacer::Clock::time_point> FramePacer::afterSwap(Clock::time_point now) {
    if (!cap_ && settings_.vsync && lastSwap_) {
        const double interval = std::chrono::duration<double>(now - *lastSwap_).count();
        quickSwaps_ = interval < kQuickSwap / refreshHz() ? quickSwaps_ + 1 : 0;
        if (quickSwaps_ >= kQuickSwapsToCap) {
            vsyncIgnored_ = true;
            cap_ = refreshHz();
        }
    }
    lastSwap_ = now;
    if (!cap_) {
        next_ = now;  // the display keeps the rhythm; a frame not drawn takes it up from here
        return std::nullopt;
    }
    return paced(now, *cap_);
}

std::optional<FramePacer::Clock::time_point> FramePacer::afterSkippedFrame(Clock::time_point now) {
    if (cap_) return paced(now, *cap_);
    // Without a cap only a driver that waits for the display kept the frame rate down.
    if (!settings_.vsync || settings_.swapInterval == 0) return std::nullopt;
    return paced(now, refreshHz());
}

std::optional<FramePacer::Clock::time_point> FramePacer::paced(Clock::time_point now, double hz) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    if (!next_) next_ = now;
    *next_ += period;
    // A frame that ran late starts the rhythm afresh at once instead of being made up for with
    // a burst of frames.
    if (*next_ <= now) {
        next_ = now;
        return std::nullopt;
    }
    return next_;
}

}  // namespace app
