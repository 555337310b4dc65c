#pragma once
// Where objects are drawn this frame. A simulated body that interpolates is drawn between its
// last two physics steps (`alpha` of the way from the older to the newer), so motion stays smooth
// when frames and steps do not line up; everything under it follows through the hierarchy.
// Other objects are drawn at their Transform's pose. Results are kept for the frame.
#include "engine/math/Types.h"

#include <unordered_map>

namespace engine {

class SceneObject;

class DrawPoses {
public:
    // Forgets the last frame's poses; `alpha` 0..1 of a physics step.
    void begin(float alpha);
    // Object to world, with scale.
    Mat4 of(SceneObject& object);

private:
    float alpha_ = 1;
    std::unordered_map<const SceneObject*, Mat4> cache_;
};

}  // namespace engine
