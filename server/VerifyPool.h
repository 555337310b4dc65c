#pragma once
// Verification threads: each claims queued rides from the storage and hands them to a verifier
// process of its own (started again whenever it dies), then records the verdict. With
// PostgreSQL, threads in every server process claim from the same queue.
#include "server/Storage.h"
#include "server/Verifier.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

struct VerifyPoolSettings {
    int threads = 2;
    std::filesystem::path exe;     // this server binary, started with --verifier
    std::filesystem::path assets;  // the game data the verifiers play with
    VerifyLimits limits;
    int pollMilliseconds = 500;  // how often an idle thread looks for rides queued by other processes
    int staleSeconds = 120;      // a ride claimed this long ago by a process that vanished is handed out again
};

class VerifyPool {
public:
    VerifyPool(Storage& storage, VerifyPoolSettings settings);
    ~VerifyPool();
    VerifyPool(const VerifyPool&) = delete;
    VerifyPool& operator=(const VerifyPool&) = delete;

    // A ride was queued: an idle thread looks at once.
    void wake();

private:
    Storage& storage_;
    VerifyPoolSettings settings_;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    long long wakes_ = 0;
    std::vector<std::thread> threads_;

    void work();
};

}  // namespace server
