#pragma once
// Draws the ad mediation stand-in's shown advertisement: a full-screen panel on top of every
// canvas, with a countdown and a close button, built from the retained UI so it is drawn like
// any screen and hit-tested by real and scripted pointers alike ("AdClose"). It also pauses the
// game's audio while an advertisement is up.
namespace engine {
class Runtime;
}

namespace app {

void installAdOverlay(engine::Runtime& runtime);

}  // namespace app
