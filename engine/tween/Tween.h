#pragma once
// Move and scale tweens with named arguments, for game code:
//   moveTo(coin, {{"position", bar.transform().position()}, {"time", 0.6f}, {"easetype", "easeInBack"},
//                 {"oncomplete", "CoinArrived"}, {"oncompletetarget", &wallet}, {"oncompleteparams", 5}});
//
// Arguments (numbers as float or int; write 0.5f, not 0.5):
//   "position" (Vec3) or "x" / "y" / "z" (moveTo), "scale" (Vec3) or "x" / "y" / "z" (scaleTo):
//       the target; axes not given keep their start value
//   "time" (s, default 1), "delay" (s, default 0)
//   "islocal" (moveTo: local position instead of world, default false; scaleTo is always local)
//   "easetype": "linear", "easeInBack", "easeOutBack", "easeOutBounce", and the other
//       In / Out / InOut forms of Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Bounce, Back,
//       Elastic (default "easeOutExpo")
//   "oncomplete": method name, called through the runtime on the first component of
//       "oncompletetarget" (default: the tweened object) that has it, with "oncompleteparams"
//       (int, float, string, bool or SceneObject*) as its argument
//
// Tweens run on scaled time (a time scale of 0 freezes them) in step 5 of the frame, starting
// from the moment they are made; the start value is read when the delay ends. When a tween
// starts, running tweens of the same kind on the object stop, so a delayed tween can follow
// another. The end value is set exactly when the time is up, then the completion call runs. A
// destroyed object's (or completion target's) tween is dropped without a call.
//
// UI objects: the layout keeps a UI object's Transform in step with its UiRect (see UiRect.h):
// its world position is its pivot in screen pixels and its localPosition the pivot relative to
// the parent's pivot in canvas units, and a moved Transform moves the rect. So tweening a UI
// object's Transform moves it on screen: a coin flies to a bar with
// moveTo(coin, {{"position", bar.transform().position()}}), and scaleTo pops it about its pivot.
#include "engine/math/Types.h"

#include <map>
#include <string>
#include <variant>

namespace engine {

class SceneObject;

using TweenValue = std::variant<float, Vec3, std::string, bool, SceneObject*, int>;
using TweenArgs = std::map<std::string, TweenValue>;

void moveTo(SceneObject& obj, const TweenArgs& args);
void scaleTo(SceneObject& obj, const TweenArgs& args);
// Stops the object's tweens without their completion calls.
void stopTweens(SceneObject& obj);

}  // namespace engine
