// What runs later: calls by name (now or after a delay), routines and their waits, and calls
// posted to the main thread from other threads.
#include "engine/core/Runtime.h"

#include <algorithm>
#include <exception>

namespace engine {

// Looks the method up by name in the type information registered for the target and runs it at
// once, before returning. An unregistered type and an unknown name both end in the same logged
// error and a false result, and nothing runs.
bool Runtime::call(Component& target, std::string_view method, const MethodArg& arg) {
    const TypeInfo* info = registry_.find(target);
    const MethodInfo* m = info ? info->method(method) : nullptr;
    if (!m) {
        log_.error("call: " + std::string(target.typeName()) + " has no method " + std::string(method));
        return false;
    }
    m->call(target, arg);
    return true;
}

void Runtime::invoke(Component& target, std::string_view method, float delaySeconds, MethodArg arg) {
    // A negative delay counts as zero, so at time 10 a delay of -1 is due at 10. The call still
    // waits for the next runDelayedCalls; the sequence number records the order of asking.
    delayed_.push_back({Ref<Component>(&target), std::string(method), std::move(arg),
                        time_.time + std::max(0.0f, delaySeconds), delayedSeq_++});
}

void Runtime::runDelayedCalls() {
    // Due calls are moved out before any runs, because a called method may itself invoke and grow
    // delayed_ during the loop. A call added that way waits for the next pass, even with no delay.
    std::vector<Delayed> due;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (it->due <= time_.time + kTimeEpsilon) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Delayed& a, const Delayed& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (Delayed& d : due)
        if (Component* c = d.target.get(); c && !c->destroyQueued_) call(*c, d.method, d.arg);
}

void Runtime::startRoutine(Component& owner, Routine routine) {
    if (!routine.valid()) return;
    RoutineSlot slot{Ref<Component>(&owner), std::move(routine), {}, 0};
    // The routine runs up to its first wait right here, inside the caller's own call.
    slot.wait = slot.routine.resume();
    fileRoutine(std::move(slot));
}

void Runtime::fileRoutine(RoutineSlot slot) {
    // The error is looked at before done(), so a routine that ended by throwing is logged and
    // dropped, not silently forgotten.
    if (auto err = slot.routine.error()) {
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            log_.error(std::string("routine failed: ") + e.what());
        } catch (...) {
            log_.error("routine failed");
        }
        return;
    }
    if (slot.routine.done()) return;
    // The wait counts from the moment the routine paused: at time 5 a wait of 0.5 resumes once the
    // clock reaches 5.5.
    if (slot.wait.kind == WaitKind::Seconds) slot.resumeAt = time_.time + slot.wait.seconds;
    routines_.push_back(std::move(slot));
}

void Runtime::stopRoutines(Component& owner) {
    std::erase_if(routines_, [&](const RoutineSlot& s) { return s.owner.rawUnchecked() == &owner; });
}

void Runtime::resumeRoutines(WaitKind kind) {
    std::vector<RoutineSlot> ready;
    for (auto it = routines_.begin(); it != routines_.end();) {
        Component* owner = it->owner.get();
        if (!owner || owner->destroyQueued_) {
            it = routines_.erase(it);
            continue;
        }
        // A routine whose owner is inactive is kept, not dropped, and resumes in the first
        // matching pass after the owner is active again.
        const bool due = it->wait.kind == kind &&
                         (kind != WaitKind::Seconds || it->resumeAt <= time_.time + kTimeEpsilon) &&
                         owner->object().activeInHierarchy();
        if (due) {
            ready.push_back(std::move(*it));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
    // Resuming happens after the scan because fileRoutine and newly started routines push into
    // routines_. A routine that waits for the same kind again therefore runs once per pass.
    for (RoutineSlot& s : ready) {
        s.wait = s.routine.resume();
        fileRoutine(std::move(s));
    }
}

void Runtime::postToMainThread(std::function<void()> fn) {
    std::lock_guard lock(mainThreadMutex_);
    mainThreadQueue_.push_back(std::move(fn));
}

void Runtime::runPostedCalls() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(mainThreadMutex_);
        // The queue is swapped out under the lock and run without it, so a posted function can
        // post again without deadlock; what it posts runs in the next call.
        posted.swap(mainThreadQueue_);
    }
    for (auto& fn : posted) fn();
}

} // namespace engine
