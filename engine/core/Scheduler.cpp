/*
 * Keeps work for later in three lists: calls by name, routines and functions posted from other
 * threads. Each run method first moves the ready entries out of its list and only then runs them,
 * so work that adds to the same list waits for the next run and cannot upset the iteration. Only
 * the posted list has a lock.
 */
#include "engine/core/Scheduler.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <exception>

namespace engine {

void Scheduler::invoke(Component& target, std::string_view method, double due, MethodArg arg) {
    delayed_.push_back({Ref<Component>(&target), std::string(method), std::move(arg), due, delayedSeq_++});
}

void Scheduler::runDelayedCalls(double now, const Call& call) {
    std::vector<Delayed> due;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (it->due <= now + Time::kDueSlack) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Delayed& a, const Delayed& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    // The target is looked up at the moment of its call, since an earlier call in this loop may
    // have destroyed it.
    for (Delayed& d : due)
        if (Component* c = d.target.get(); c && !c->destroyQueued_) call(*c, d.method, d.arg);
}

void Scheduler::startRoutine(Component& owner, Routine routine, double now) {
    if (!routine.valid()) return;
    RoutineSlot slot{Ref<Component>(&owner), std::move(routine), {}, 0};
    slot.wait = slot.routine.resume();
    fileRoutine(std::move(slot), now);
}

void Scheduler::fileRoutine(RoutineSlot slot, double now) {
    // Checked before done(), so a routine that ended by throwing is logged.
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
    // An absolute time: a wait of 0.5 s filed at 2.0 ends at 2.5, even if the owner is inactive
    // meanwhile.
    if (slot.wait.kind == WaitKind::Seconds) slot.resumeAt = now + slot.wait.seconds;
    routines_.push_back(std::move(slot));
}

void Scheduler::stopRoutines(Component& owner) {
    std::erase_if(routines_, [&](const RoutineSlot& s) { return s.owner.rawUnchecked() == &owner; });
}

void Scheduler::resumeRoutines(WaitKind kind, double now) {
    std::vector<RoutineSlot> ready;
    for (auto it = routines_.begin(); it != routines_.end();) {
        Component* owner = it->owner.get();
        // Routines of destroyed owners go whatever they wait for; those of inactive owners stay
        // listed.
        if (!owner || owner->destroyQueued_) {
            it = routines_.erase(it);
            continue;
        }
        const bool due = it->wait.kind == kind &&
                         (kind != WaitKind::Seconds || it->resumeAt <= now + Time::kDueSlack) &&
                         owner->object().activeInHierarchy();
        if (due) {
            ready.push_back(std::move(*it));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
    for (RoutineSlot& s : ready) {
        s.wait = s.routine.resume();
        fileRoutine(std::move(s), now);
    }
}

void Scheduler::postToMainThread(std::function<void()> fn) {
    std::lock_guard lock(mainThreadMutex_);
    mainThreadQueue_.push_back(std::move(fn));
}

void Scheduler::runPostedCalls() {
    std::vector<std::function<void()>> posted;
    {
        // Swapped out under the lock but run without it, so a posted function can itself post.
        std::lock_guard lock(mainThreadMutex_);
        posted.swap(mainThreadQueue_);
    }
    for (auto& fn : posted) fn();
}

}  // namespace engine
