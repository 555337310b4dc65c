#pragma once
// Where an arrow key or a d-pad press moves the focus among controls on screen.
#include "engine/math/Rect.h"
#include "engine/math/Types.h"

#include <vector>

namespace engine {

// The index of the candidate nearest to `from` whose centre lies in `direction` (a unit axis,
// y up), or -1. Distance across the direction counts double, so a control in line wins over a
// nearer one off to the side; a candidate whose centre is level with `from` is not ahead.
int nearestInDirection(const Rect& from, const std::vector<Rect>& candidates, Vec2 direction);

// The index of the candidate highest on screen, the leftmost of those level with it, or -1:
// where focus goes on a screen that names no first control.
int topLeftmost(const std::vector<Rect>& candidates);

}  // namespace engine
