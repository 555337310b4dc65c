#include "engine/anim/TwoBoneIk.h"

#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float angleBetween(const Vec3& a, const Vec3& b) {
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f));
}

Vec3 safeNormal(const Vec3& v, const Vec3& fallback) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

}  // namespace

// Law of cosines: with upper length a, lower length b and shoulder-to-goal distance d, the
// elbow's inner angle must be acos((a² + b² − d²) / 2ab). The forearm turns about the normal
// of the arm's bend plane to that angle, which puts the hand at distance d from the shoulder;
// then the whole arm swings about the shoulder from the hand's direction onto the goal's.
void solveTwoBone(BoneChain& c, const Vec3& goal) {
    const Vec3 a = c.position[0], b = c.position[1], h = c.position[2];
    const float la = glm::length(b - a), lb = glm::length(h - b);
    if (la < 1e-5f || lb < 1e-5f) return;
    const float d = std::clamp(glm::length(goal - a), std::abs(la - lb) + 1e-4f, la + lb - 1e-5f);

    const float elbowNow = angleBetween(a - b, h - b);
    const float elbowWant = std::acos(std::clamp((la * la + lb * lb - d * d) / (2 * la * lb), -1.0f, 1.0f));
    // A straight arm has no bend plane; fold it across the line to the goal.
    Vec3 bend = glm::cross(a - b, h - b);
    if (const float l = glm::length(bend); l > 1e-6f)
        bend /= l;
    else
        bend = safeNormal(glm::cross(goal - a, h - a), kRight);
    const Quat elbowTurn = glm::angleAxis(elbowWant - elbowNow, bend);
    const Vec3 hand = b + elbowTurn * (h - b);

    const Vec3 from = hand - a, to = goal - a;
    Quat swing = identityQuat();
    const float angle = angleBetween(from, to);
    if (angle > 1e-6f) swing = glm::angleAxis(angle, safeNormal(glm::cross(from, to), bend));
    c.position[1] = a + swing * (b - a);
    c.position[2] = a + swing * from;
    c.rotation[0] = glm::normalize(swing * c.rotation[0]);
    c.rotation[1] = glm::normalize(swing * elbowTurn * c.rotation[1]);
    c.rotation[2] = glm::normalize(swing * elbowTurn * c.rotation[2]);
}

Quat aimRotation(const Quat& rotation, const Vec3& forward, const Vec3& from, const Vec3& target) {
    const Vec3 want = target - from;
    if (glm::length(want) < 1e-6f || glm::length(forward) < 1e-6f) return rotation;
    return glm::normalize(glm::rotation(glm::normalize(forward), glm::normalize(want)) * rotation);
}

}  // namespace engine
