// One frame: the passes of FramePass.h in order, and the component passes that are more than a
// loop over a hook (starts, physics steps).
#include "engine/core/Runtime.h"

#include <algorithm>

namespace engine {

void Runtime::frame(float unscaledDeltaTime) {
    // The count goes up only after the last pass, so the log and all passes of a frame see the
    // same number.
    log_.setFrame(time_.frameCount);
    for (FramePass pass : kFrameOrder) runPass(pass, unscaledDeltaTime);
    ++time_.frameCount;
}

void Runtime::runPass(FramePass pass, float unscaledDeltaTime) {
    switch (pass) {
    case FramePass::PostedCalls: scheduler_.runPostedCalls(); break;
    case FramePass::Input:
        if (beforePoll_) beforePoll_(*this);
        // Physics steps, delayed calls and routines below compare against this new time. Posted
        // calls have already run and still see the time of the previous frame.
        advanceClock(unscaledDeltaTime);
        eachSystem([&](System& s) { s.beforePhysics(*this); });
        break;
    case FramePass::Starts: startPending(); break;
    case FramePass::PhysicsSteps: physicsSteps(); break;
    case FramePass::Updates:
        index_.forEachWithHook(ComponentIndex::kUpdatePass, [](Component& c) { c.onUpdate(); });
        break;
    case FramePass::AfterUpdates: eachSystem([&](System& s) { s.afterUpdates(*this); }); break;
    case FramePass::DelayedCalls:
        scheduler_.runDelayedCalls(time_.time,
                                   [this](Component& c, std::string_view m, const MethodArg& a) { call(c, m, a); });
        break;
    case FramePass::AfterDelayedCalls: eachSystem([&](System& s) { s.afterDelayedCalls(*this); }); break;
    case FramePass::Routines:
        scheduler_.resumeRoutines(WaitKind::NextFrame, time_.time);
        scheduler_.resumeRoutines(WaitKind::Seconds, time_.time);
        break;
    case FramePass::BackgroundLoads: loader_.advance(*this); break;
    case FramePass::Animation: eachSystem([&](System& s) { s.animate(*this); }); break;
    case FramePass::LateUpdates:
        index_.forEachWithHook(ComponentIndex::kLateUpdatePass, [](Component& c) { c.onLateUpdate(); });
        break;
    case FramePass::Gui:
        eachSystem([&](System& s) { s.beforeGui(*this); });
        index_.forEachWithHook(ComponentIndex::kGuiPass, [](Component& c) { c.onGui(); });
        break;
    case FramePass::Draw:
        if (drawer_) drawer_(*this);
        break;
    case FramePass::EndOfFrameRoutines: scheduler_.resumeRoutines(WaitKind::EndOfFrame, time_.time); break;
    case FramePass::Destroys: flushDestroys(); break;
    case FramePass::SceneLoads: loader_.finish(*this); break;
    case FramePass::EndOfFrame: eachSystem([&](System& s) { s.endOfFrame(*this); }); break;
    }
}

void Runtime::advanceClock(float unscaledDeltaTime) {
    // A longer frame counts as kMaxDeltaTime, which also bounds the physics steps it can make due.
    // Both clocks add up the capped value, so after a long stall unscaledTime falls behind real
    // time too.
    time_.unscaledDeltaTime = std::min(unscaledDeltaTime, Time::kMaxDeltaTime);
    time_.frameDeltaTime = time_.unscaledDeltaTime * time_.scale();
    time_.time += time_.frameDeltaTime;
    time_.unscaledTime += time_.unscaledDeltaTime;
}

void Runtime::startPending() {
    // Components enabled during a start run start at the beginning of the next frame.
    std::vector<Component*> queue;
    // Taking the whole queue also keeps a push made inside onStart from reallocating the vector
    // being walked.
    queue.swap(startQueue_);
    // Null entries must go before the sort, whose comparison reads order_ through each pointer.
    std::erase(queue, nullptr);
    std::sort(queue.begin(), queue.end(), [](Component* a, Component* b) { return a->order_ < b->order_; });
    for (Component* c : queue) {
        // Cleared even when the start is skipped below, so that enabling the component later can
        // queue it again.
        c->startQueued_ = false;
        if (c->started_ || c->destroyQueued_ || !c->isActiveAndEnabled()) continue;
        // Set before the hook, so that switching the component off and on inside onStart does not
        // queue a second start.
        c->started_ = true;
        c->onStart();
    }
}

void Runtime::physicsSteps() {
    // Steps are counted as integers against the scaled clock, so long rides do not drift.
    const double dt = Time::kFixedDeltaTime;
    // Runs as many steps as the clock has passed. If a step were 0.02 s, with 3 done and the clock
    // at 0.09, the fourth (due at 0.08) would run and the fifth (due at 0.10) would wait. When the
    // scale is 0 the clock stands still and no further step comes due.
    while (static_cast<double>(time_.physicsSteps + 1) * dt <= time_.time + Time::kDueSlack) {
        // The flag covers both the component hooks and the systems' own step.
        time_.inPhysicsStep = true;
        index_.forEachWithHook(ComponentIndex::kPhysicsStepPass, [](Component& c) { c.onPhysicsStep(); });
        eachSystem([&](System& s) { s.fixedStep(*this, Time::kFixedDeltaTime); });
        time_.inPhysicsStep = false;
        // Counted after the work, so during a step physicsSteps is the number of steps already
        // finished.
        ++time_.physicsSteps;
    }
}

void Runtime::setApplicationPaused(bool paused) {
    forEachLive([&](Component& c) { c.onApplicationPause(paused); });
}

}  // namespace engine
