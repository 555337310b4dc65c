#include <gtest/gtest.h>

#include "engine/core/Log.h"

#include <string>
#include <vector>

namespace engine {
namespace {

struct Echo {
    Log log;
    std::vector<std::string> lines;
    Echo() {
        log.setEchoSink([this](const std::string& l) { lines.push_back(l); });
        log.setEcho(true);
    }
};

// A line repeated frame after frame shows once at once and once with its count when the run
// ends (another line, a quiet stretch of frames, or the end of the log); the log keeps it once,
// with its count.
TEST(LogEcho, CollapsesARunOfRepeatsIntoOneCountedLine) {
    std::vector<std::string> lines;
    {
        Echo e;
        for (int frame = 0; frame < 4633; ++frame) {
            e.log.setFrame(frame + frame / 5);  // a frame without the line now and then
            e.log.info("restart");
        }
        e.log.info("new start");
        ASSERT_EQ(e.log.entries().size(), 2u);
        EXPECT_EQ(e.log.entries()[0].text, "restart");
        EXPECT_EQ(e.log.entries()[0].frame, 0);
        EXPECT_EQ(e.log.entries()[0].repeats, 4632);
        EXPECT_EQ(e.log.entries()[1].repeats, 0);
        EXPECT_EQ(e.lines,
                  (std::vector<std::string>{"[info] restart", "[info] restart (\u00d74633)", "[info] new start"}));

        // The same text as an error is another line; a quiet stretch ends a run by itself.
        e.lines.clear();
        e.log.setFrame(10000);
        e.log.info("restart");
        e.log.info("restart");
        e.log.error("restart");
        e.log.setFrame(10001);
        e.log.error("restart");
        e.log.setFrame(10000 + Log::kRepeatGapFrames + 2);
        EXPECT_EQ(e.lines, (std::vector<std::string>{"[info] restart", "[info] restart (\u00d72)", "[error] restart",
                                                     "[error] restart (\u00d72)"}));
        // Long after, the line shows again in full; a run still open is counted at the end.
        e.lines.clear();
        e.log.error("restart");
        e.log.error("restart");
        lines = e.lines;
        EXPECT_EQ(lines, std::vector<std::string>{"[error] restart"});
        e.lines.clear();
        e.log.setEchoSink([&lines](const std::string& l) { lines.push_back(l); });
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"[error] restart", "[error] restart (\u00d72)"}));
}

TEST(LogEcho, TurningTheEchoOnShowsWhatWasLoggedBefore) {
    Log log;
    std::vector<std::string> lines;
    log.setEchoSink([&](const std::string& l) { lines.push_back(l); });
    log.info("audio: no output device");
    log.error("store: bad");
    EXPECT_TRUE(lines.empty());
    log.setEcho(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"[info] audio: no output device", "[error] store: bad"}));
}

// The kept lines fold a line written again right after itself (same level and text); any other
// line between keeps them apart. Past the cap new lines are counted as dropped, while a repeat
// of the last kept one still folds into it.
TEST(LogKept, FoldsALineWrittenAgainRightAfterItself) {
    Log log;
    for (int frame = 0; frame < 3; ++frame) {
        log.setFrame(frame);
        log.info("playerCoins5");
    }
    log.error("playerCoins5");
    for (const char* t : {"a", "b", "a"}) log.info(t);
    auto seen = [&] {
        std::vector<std::string> out;
        for (const LogEntry& e : log.entries())
            out.push_back(std::to_string(e.frame) + (e.level == LogLevel::Error ? " E " : " I ") + e.text + " +" +
                          std::to_string(e.repeats));
        return out;
    };
    EXPECT_EQ(seen(), (std::vector<std::string>{"0 I playerCoins5 +2", "2 E playerCoins5 +0", "2 I a +0", "2 I b +0",
                                                "2 I a +0"}));

    for (size_t i = log.entries().size(); i < Log::kMaxEntries; ++i) log.info("line " + std::to_string(i));
    log.info("x");
    log.info("x");
    EXPECT_EQ(log.dropped(), 2);
    log.info("line " + std::to_string(Log::kMaxEntries - 1));
    EXPECT_EQ(log.dropped(), 2);
    EXPECT_EQ(log.entries().size(), Log::kMaxEntries);
    EXPECT_EQ(log.entries().back().repeats, 1);
}

}  // namespace
}  // namespace engine
