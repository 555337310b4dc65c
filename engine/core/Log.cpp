/*
 * Appends log lines under a mutex up to a fixed cap, and searches or empties what was kept.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

void Log::write(LogLevel level, std::string text) {
    std::lock_guard lock(mutex_);
    if (echo_)
        std::fprintf(stderr, "[%s] %s\n", level == LogLevel::Error ? "error" : "info", text.c_str());
    // At the cap the oldest lines stay; new ones are still echoed above but only counted.
    if (entries_.size() >= kMaxEntries) {
        ++dropped_;
        return;
    }
    entries_.push_back({frame_, level, std::move(text)});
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

} // namespace engine
