#pragma once
// The game's diagnostic log: every line is kept with the frame it was written in, so
// headless reports and tests can read it back, and optionally echoed to stderr. Writing is safe
// from any thread (a service's completion may log from its worker); entries() is for the main
// thread once no other thread writes.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogEntry {
    int64_t frame = 0;
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }
    void write(LogLevel level, std::string text);

    void setFrame(int64_t frame) { frame_ = frame; }
    void setEcho(bool echo) { echo_ = echo; }

    const std::vector<LogEntry>& entries() const { return entries_; }
    // Lines written since the cap was reached are counted, not kept (a crashed bike logs every step).
    int64_t dropped() const { return dropped_; }
    bool contains(const std::string& text) const;
    void clear();

    static constexpr size_t kMaxEntries = 20000;

private:
    std::vector<LogEntry> entries_;
    mutable std::mutex mutex_;
    std::atomic<int64_t> frame_ = 0;
    int64_t dropped_ = 0;
    bool echo_ = false;
};

} // namespace engine
