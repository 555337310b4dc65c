#pragma once
#include <cstdint>

namespace engine {

// The frame clock. Simulation time is counted in whole physics steps so long rides do not drift.
struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;  // s, one physics step
    static constexpr float kMaxDeltaTime = 0.333f;   // s, cap on one frame before scaling
    // Due times are compared with this slack: frame times are floats summed into a double clock.
    static constexpr double kDueSlack = 1e-6;  // s

    float timeScale = 1.0f;  // what the game asks for
    // While held (a full-screen advertisement is up) the clock stands still whatever timeScale
    // says, and timeScale keeps what the game last asked for.
    bool held = false;
    float unscaledDeltaTime = 0.0f;  // s, this frame, capped
    float frameDeltaTime = 0.0f;     // s, this frame, scaled
    double time = 0.0;               // s of scaled time since the runtime started
    double unscaledTime = 0.0;       // s
    int64_t frameCount = 0;          // frames completed before this one
    int64_t physicsSteps = 0;        // fixed steps taken so far
    bool inPhysicsStep = false;

    float scale() const { return held ? 0.0f : timeScale; }
    // The frame time as a component sees it: the step time inside onPhysicsStep.
    float deltaTime() const { return inPhysicsStep ? kFixedDeltaTime : frameDeltaTime; }
};

}  // namespace engine
