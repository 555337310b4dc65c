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
// ends (another line, a quiet stretch of frames, or the end of the log); the log keeps them all.
TEST(LogEcho, CollapsesARunOfRepeatsIntoOneCountedLine) {
    std::vector<std::string> lines;
    {
        Echo e;
        for (int frame = 0; frame < 4633; ++frame) {
            e.log.setFrame(frame + frame / 5);  // a frame without the line now and then
            e.log.info("restart");
        }
        e.log.info("new start");
        EXPECT_EQ(e.log.entries().size(), 4634u);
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

}  // namespace
}  // namespace engine
