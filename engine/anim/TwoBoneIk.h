#pragma once
// Two-bone inverse kinematics (upper arm, forearm, hand) and a look-at turn, on world poses.
#include "engine/math/Types.h"

namespace engine {

struct BoneChain {
    Vec3 position[3];  // world: shoulder joint, elbow, hand
    Quat rotation[3];  // world rotations of the three bones
};

// Turns the upper bone and the forearm so the hand reaches `goal` (or the nearest point it can,
// with the arm straight), keeping the plane in which the elbow bends. Returns the new world
// rotations of the first two bones in `chain` and moves its positions with them.
void solveTwoBone(BoneChain& chain, const Vec3& goal);

// The world rotation that turns `forward` (a bone's world facing) onto `target − from`, applied
// to `rotation`, shortest arc.
Quat aimRotation(const Quat& rotation, const Vec3& forward, const Vec3& from, const Vec3& target);

}  // namespace engine
