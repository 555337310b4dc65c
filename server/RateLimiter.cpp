/*
 * Keeps one token bucket per key and refills it only when its next request arrives, from the time
 * passed since the last. A single mutex guards the map, and sweep() relies on take() holding it.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {
// Buckets kept before full ones are forgotten: a flood of new addresses cannot grow the map
// without bound.
constexpr size_t kSweepAbove = 100000;
}  // namespace

// A burst below 1 would leave no bucket able to hold a whole token.
RateLimiter::RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60), burst_(std::max(1.0, burst)) {}

int RateLimiter::take(const std::string& key, Clock::time_point now) {
    if (perSecond_ <= 0) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    if (buckets_.size() > kSweepAbove) sweep(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
        b.at = now;
    }
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    // At 12 a minute, 0.2 a second, a bucket with 0.4 tokens gives 0.6 / 0.2 = 3 seconds.
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_)));
}

void RateLimiter::sweep(Clock::time_point now) {
    // Each sweep walks the whole map under the lock, hence at most one a second.
    if (now - lastSweep_ < std::chrono::seconds(1)) return;
    lastSweep_ = now;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double seconds = std::chrono::duration<double>(now - it->second.at).count();
        if (it->second.tokens + seconds * perSecond_ >= burst_)
            it = buckets_.erase(it);
        else
            ++it;
    }
}

}  // namespace server
