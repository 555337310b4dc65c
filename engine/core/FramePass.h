#pragma once
// The passes of one frame, in the order the runtime runs them (FrameLoop.cpp).
#include <array>

namespace engine {

enum class FramePass {
    PostedCalls,         // what other threads posted to the main thread
    Input,               // scripted input is fed, the clock advances, systems before physics (input polls)
    Starts,              // onStart of every component enabled since the last frame
    PhysicsSteps,        // each fixed step due: onPhysicsStep, then the systems' step (wheels, world, triggers)
    Updates,             // onUpdate
    AfterUpdates,        // systems after the updates (the UI routes pointer events)
    DelayedCalls,        // calls by name that are due
    AfterDelayedCalls,   // systems after the delayed calls (tweens advance)
    Routines,            // routines waiting for the next frame or for seconds
    BackgroundLoads,     // background scene loads take their next step
    Animation,           // systems that animate (animators evaluate, then onIk)
    LateUpdates,         // onLateUpdate
    Gui,                 // systems before the GUI pass, then onGui is recorded
    Draw,                // the frame is drawn when there is a window
    EndOfFrameRoutines,  // routines waiting for the end of the frame
    Destroys,            // deferred and timed destroys
    SceneLoads,          // a pending scene replaces the current one
    EndOfFrame,          // systems at the end of the frame (audio, the store commits)
};

inline constexpr std::array kFrameOrder = {
    FramePass::PostedCalls,
    FramePass::Input,
    FramePass::Starts,
    FramePass::PhysicsSteps,
    FramePass::Updates,
    FramePass::AfterUpdates,
    FramePass::DelayedCalls,
    FramePass::AfterDelayedCalls,
    FramePass::Routines,
    FramePass::BackgroundLoads,
    FramePass::Animation,
    FramePass::LateUpdates,
    FramePass::Gui,
    FramePass::Draw,
    FramePass::EndOfFrameRoutines,
    FramePass::Destroys,
    FramePass::SceneLoads,
    FramePass::EndOfFrame,
};

}  // namespace engine
