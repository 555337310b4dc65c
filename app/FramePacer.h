#pragma once
// Keeps a windowed run from drawing more frames than the display shows. With vsync the driver
// waits for the display, but some displays ignore it (virtual X servers, some drivers): swaps
// return at once and a light scene spins several cores. The pacer notices swaps that come much
// faster than the display's refresh and from then on waits out each frame itself.
//
// Caps: --max-fps N always; otherwise, with vsync asked for, the refresh rate (60 Hz when the
// display does not say) once vsync is found not honoured; --no-vsync alone none.
#include <chrono>
#include <optional>

namespace app {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        bool vsync = true;             // asked for
        int swapInterval = 1;          // what the driver reports it applies (0: no waiting)
        double refreshHz = 0;          // the display's, 0 when unknown
        std::optional<double> maxFps;  // --max-fps
    };

    // Swaps this much faster than a refresh period count as not waiting for the display, and
    // this many in a row show that vsync is not honoured (a few quick ones happen at start-up).
    static constexpr double kQuickSwap = 0.5;  // of the refresh period
    static constexpr int kQuickSwapsToCap = 8;
    static constexpr double kUnknownRefreshHz = 60;

    explicit FramePacer(const Settings& settings);

    // Right after each swap, with the time then. Returns when the next frame may start, or
    // nothing when it may start at once.
    std::optional<Clock::time_point> afterSwap(Clock::time_point now);
    // Instead of afterSwap() after a frame that was not drawn (it would have come out as the one
    // on screen): with vsync nothing waited for the display, so the pacer waits out a refresh.
    std::optional<Clock::time_point> afterSkippedFrame(Clock::time_point now);

    // Frames per second the pacer holds the run to, if any.
    std::optional<double> cap() const { return cap_; }
    // True from the swap at which vsync was found not honoured (it stays so).
    bool vsyncIgnored() const { return vsyncIgnored_; }

private:
    double refreshHz() const;
    // The start of the next frame at `hz` frames per second from the last one.
    std::optional<Clock::time_point> paced(Clock::time_point now, double hz);

    Settings settings_;
    std::optional<double> cap_;
    bool vsyncIgnored_ = false;
    int quickSwaps_ = 0;
    std::optional<Clock::time_point> lastSwap_;
    std::optional<Clock::time_point> next_;  // start of the next frame while capped
};

}  // namespace app
