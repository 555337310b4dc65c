#pragma once
// Token buckets by key (a player's token, an address): `perMinute` requests a minute on average,
// up to `burst` at once. A rate of 0 lets everything through.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perMinute, double burst);
    // 0 when the request may go ahead (and is counted), otherwise the whole seconds to wait.
    int take(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
    };
    double perSecond_, burst_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::mutex lock_;
    Clock::time_point lastSweep_{};

    void sweep(Clock::time_point now);
};

}  // namespace server
