#pragma once
// What runs later: calls by name after a delay of scaled time, routines and their waits, and
// calls posted to the main thread from other threads. The runtime says when (FramePass.h) and
// how a call by name is made.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

class Scheduler {
public:
    using Call = std::function<void(Component& target, std::string_view method, const MethodArg& arg)>;

    explicit Scheduler(Log& log) : log_(log) {}

    // Calls by name.
    void invoke(Component& target, std::string_view method, double due, MethodArg arg);
    // Those due by `now`, earliest first (ties in the order invoked), to targets not destroyed.
    void runDelayedCalls(double now, const Call& call);

    // Routines. Runs it to its first wait now.
    void startRoutine(Component& owner, Routine routine, double now);
    void stopRoutines(Component& owner);
    void stopAllRoutines() { routines_.clear(); }
    // Those waiting for `kind` whose wait is over and whose owner is active.
    void resumeRoutines(WaitKind kind, double now);

    // Thread-safe.
    void postToMainThread(std::function<void()> fn);
    void runPostedCalls();

private:
    struct Delayed {
        Ref<Component> target;
        std::string method;
        MethodArg arg;
        double due;
        uint64_t seq;
    };
    struct RoutineSlot {
        Ref<Component> owner;
        Routine routine;
        RoutineWait wait;
        double resumeAt = 0;
    };
    void fileRoutine(RoutineSlot slot, double now);

    Log& log_;
    std::vector<Delayed> delayed_;
    uint64_t delayedSeq_ = 0;
    std::vector<RoutineSlot> routines_;
    std::vector<std::function<void()>> mainThreadQueue_;
    std::mutex mainThreadMutex_;
};

}  // namespace engine
