#pragma once
// The game's diagnostic log: every line is kept with the frame it was written in, so
// headless reports and tests can read it back, and optionally echoed to stderr.
//
// The echo collapses a line repeated frame after frame (a crashed bike asking for restarts
// logs one every physics step, and frames without a step fall in between): the first shows at
// once, the rest are counted, and one line with the count follows when the run of repeats
// ends. The kept lines fold a line written again right after itself into its entry's count
// (the main menu logs the player's coins every frame): a long session keeps what it said, not
// the same line tens of thousands of times.
//
// Writing is safe from any thread (a service's completion may log from its worker); entries()
// is for the main thread once no other thread writes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogEntry {
    int64_t frame = 0;  // of its first writing
    LogLevel level = LogLevel::Info;
    int32_t repeats = 0;  // further writings right after it, folded into it
    std::string text;
};

class Log {
public:
    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }
    void write(LogLevel level, std::string text);

    // Frames without the repeated line end its run on the echo.
    void setFrame(int64_t frame);
    // Turning the echo on echoes the lines kept so far too.
    void setEcho(bool echo);
    // Where echoed lines go (default: stderr); each comes without its line break.
    void setEchoSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // Writes the count of a run of repeats still open.
    void flushEcho();

    Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    ~Log() { flushEcho(); }

    const std::vector<LogEntry>& entries() const { return entries_; }
    // Lines written since the cap was reached are counted, not kept.
    int64_t dropped() const { return dropped_; }
    bool contains(const std::string& text) const;
    void clear();

    static constexpr size_t kMaxEntries = 20000;
    // A repeat at most this many frames after the last one continues its run on the echo.
    static constexpr int64_t kRepeatGapFrames = 30;

private:
    void echo(LogLevel level, const std::string& text);
    void print(LogLevel level, const std::string& text) const;

    std::vector<LogEntry> entries_;
    // Recursive: the echo's own steps (a flush inside a write) take it again.
    mutable std::recursive_mutex mutex_;
    std::atomic<int64_t> frame_ = 0;
    int64_t dropped_ = 0;
    bool echo_ = false;
    std::function<void(const std::string&)> sink_;
    // The last line echoed, the frame it last came in, and how often it came again since.
    bool echoed_ = false;
    LogLevel echoLevel_ = LogLevel::Info;
    std::string echoText_;
    int64_t echoFrame_ = 0;
    int64_t echoRepeats_ = 0;
};

}  // namespace engine
