// The windowed frame cap, on a made-up clock: when it starts, at what rate, and how a late
// frame is taken.
#include "app/FramePacer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using app::FramePacer;
using Clock = FramePacer::Clock;
using std::chrono::microseconds;

// Swaps `count` frames `apart` from each other and returns the cap then.
struct Swapper {
    FramePacer pacer;
    Clock::time_point now{};
    explicit Swapper(const FramePacer::Settings& s) : pacer(s) {}
    std::optional<double> swaps(int count, microseconds apart) {
        for (int i = 0; i < count; ++i) {
            now += apart;
            if (auto next = pacer.afterSwap(now)) now = *next;  // sleeps until then
        }
        return pacer.cap();
    }
};

FramePacer::Settings settings(bool vsync, int swapInterval, double refreshHz, std::optional<double> maxFps = {}) {
    FramePacer::Settings s;
    s.vsync = vsync;
    s.swapInterval = swapInterval;
    s.refreshHz = refreshHz;
    s.maxFps = maxFps;
    return s;
}

TEST(FramePacer, CapsOnlyWhenAskedOrWhenVsyncIsNotHonoured) {
    const microseconds quick(2000), atRefresh(16667);
    const int proof = FramePacer::kQuickSwapsToCap + 1;  // the first swap has none before it
    struct Case {
        const char* what;
        FramePacer::Settings settings;
        int swaps;
        microseconds apart;
        std::optional<double> cap;
    } cases[] = {
        {"vsync honoured", settings(true, 1, 60), 200, atRefresh, std::nullopt},
        {"vsync ignored, 75 Hz display", settings(true, 1, 75), proof, quick, 75.0},
        {"vsync ignored, display rate unknown", settings(true, -1, 0), proof, quick, 60.0},
        {"one swap short of the proof", settings(true, 1, 60), proof - 1, quick, std::nullopt},
        {"driver refuses to wait", settings(true, 0, 144), 0, quick, 144.0},
        {"--no-vsync", settings(false, 0, 60), 200, quick, std::nullopt},
        {"--max-fps", settings(true, 1, 60, 30.0), 0, quick, 30.0},
        {"--max-fps with --no-vsync", settings(false, 0, 60, 200.0), 0, quick, 200.0},
    };
    for (const Case& c : cases) {
        Swapper run(c.settings);
        EXPECT_EQ(run.swaps(c.swaps, c.apart), c.cap) << c.what;
    }
}

TEST(FramePacer, QuickSwapsMustComeInARow) {
    Swapper run(settings(true, 1, 60));
    for (int i = 0; i < 20; ++i) {
        run.swaps(FramePacer::kQuickSwapsToCap - 1, microseconds(2000));
        run.swaps(1, microseconds(16667));  // a frame that took a whole refresh
    }
    EXPECT_FALSE(run.pacer.cap());
    EXPECT_EQ(run.swaps(FramePacer::kQuickSwapsToCap, microseconds(2000)), 60.0);
    EXPECT_TRUE(run.pacer.vsyncIgnored());
    EXPECT_EQ(run.swaps(100, microseconds(30000)), 60.0) << "once found out, the cap stays";
}

// Capped, frames start one period apart whatever they cost; a late frame starts the next one
// at once and the rhythm from there, without a burst to catch up.
TEST(FramePacer, HoldsTheRhythmAndRestartsItAfterALateFrame) {
    FramePacer pacer(settings(false, 0, 0, 50.0));  // 20 ms
    Clock::time_point t{};
    const auto ms = [](int n) { return std::chrono::milliseconds(n); };
    auto next = pacer.afterSwap(t + ms(3));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, t + ms(23));
    next = pacer.afterSwap(t + ms(30));  // 7 ms of work after waking at 23
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, t + ms(43));
    EXPECT_FALSE(pacer.afterSwap(t + ms(90))) << "late: no wait";
    next = pacer.afterSwap(t + ms(95));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, t + ms(110));
}

}  // namespace

// A frame that is not drawn does not swap, so nothing waits for the display: the pacer keeps
// such frames a refresh apart where vsync would have, and at the cap where there is one.
TEST(FramePacer, FramesNotDrawnKeepTheDisplaysRhythm) {
    const auto ms = [](int n) { return std::chrono::milliseconds(n); };
    struct Case {
        const char* what;
        FramePacer::Settings settings;
        std::optional<Clock::duration> apart;  // between frames not drawn; none: no wait
    } cases[] = {
        {"vsync honoured, 50 Hz", settings(true, 1, 50), ms(20)},
        {"vsync, display rate unknown", settings(true, 1, 0),
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60))},
        {"--max-fps 25", settings(true, 1, 60, 25.0), ms(40)},
        {"--no-vsync", settings(false, 0, 60), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(c.settings);
        Clock::time_point t{};
        if (auto next = pacer.afterSwap(t)) t = *next;  // a drawn frame, then three that are not
        for (int i = 0; i < 3; ++i) {
            const Clock::time_point now = t + ms(1);
            const auto next = pacer.afterSkippedFrame(now);
            ASSERT_EQ(next.has_value(), c.apart.has_value());
            if (!next) break;
            EXPECT_EQ(*next - t, *c.apart) << "frame " << i;
            t = *next;
        }
    }
}
