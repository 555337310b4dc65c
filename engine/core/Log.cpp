/*
 * Stores log lines in a capped list and, when the echo is on, prints them with runs of the same
 * line collapsed. The two paths fold repeats separately: the list by adjacency alone, the echo
 * also by how many frames have passed.
 */
#include "engine/core/Log.h"

#include <cstdint>
#include <cstdio>

namespace engine {

void Log::write(LogLevel level, std::string text) {
    std::lock_guard lock(mutex_);
    // Comes before the folding and the cap, so the echo also sees lines that the list folds or
    // drops.
    if (echo_) echo(level, text);
    if (!entries_.empty()) {
        LogEntry& last = entries_.back();
        if (last.level == level && last.repeats < INT32_MAX && last.text == text) {
            ++last.repeats;
            return;
        }
    }
    if (entries_.size() >= kMaxEntries) {
        ++dropped_;
        return;
    }
    entries_.push_back({frame_, level, 0, std::move(text)});
}

void Log::setFrame(int64_t frame) {
    std::lock_guard lock(mutex_);
    frame_ = frame;
    // With the last repeat at frame 100, the count is printed once frame 131 is set.
    if (echoRepeats_ > 0 && frame_ > echoFrame_ + kRepeatGapFrames) flushEcho();
}

void Log::setEcho(bool echo) {
    std::lock_guard lock(mutex_);
    // Only a change from off to on replays the list; turning it on twice prints nothing again.
    if (echo && !echo_)
        for (const LogEntry& e : entries_) this->echo(e.level, e.text);
    if (!echo) flushEcho();
    echo_ = echo;
}

void Log::echo(LogLevel level, const std::string& text) {
    if (echoed_ && level == echoLevel_ && frame_ <= echoFrame_ + kRepeatGapFrames && text == echoText_) {
        ++echoRepeats_;
        // Moves the window along, so a run lasts as long as no single gap exceeds the limit.
        echoFrame_ = frame_;
        return;
    }
    flushEcho();
    print(level, text);
    echoed_ = true;
    echoLevel_ = level;
    echoText_ = text;
    echoFrame_ = frame_;
}

void Log::flushEcho() {
    std::lock_guard lock(mutex_);
    if (echoRepeats_ == 0) return;
    // The first showing is not in echoRepeats_, hence the + 1: three writes leave 2 and print ×3.
    print(echoLevel_, echoText_ + " (\u00d7" + std::to_string(echoRepeats_ + 1) + ")");
    echoRepeats_ = 0;
}

void Log::print(LogLevel level, const std::string& text) const {
    const std::string line = std::string(level == LogLevel::Error ? "[error] " : "[info] ") + text;
    if (sink_)
        sink_(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

bool Log::contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const LogEntry& e : entries_)
        if (e.text == text) return true;
    return false;
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    dropped_ = 0;
}

}  // namespace engine
