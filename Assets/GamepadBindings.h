#pragma once
namespace engine {
class Input;
}

// The game controller's buttons, bound to the keys they stand for: A "2" (wheelie), B "X" (rear
// brake), Y "R" (restart), X "C" (reverse), the right shoulder "Z" (stability assist), the left
// shoulder "F" and the d-pad down "V" (lean). The stick and triggers drive the axes.
void registerGamepadBindings(engine::Input& input);
