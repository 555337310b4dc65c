#pragma once
// The spring and damper of a wheel's suspension.
namespace engine {

struct SuspensionSpring {
    float spring = 30000.0f;      // N/m
    float damper = 3000.0f;       // N·s/m
    float targetPosition = 0.0f;  // 0..1 of the travel from full extension: where the spring is relaxed

    bool operator==(const SuspensionSpring&) const = default;
};

}  // namespace engine
