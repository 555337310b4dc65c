#pragma once
// The windowed run: a real window, drawing, SDL input and audio output.
#include "app/Options.h"

#include <functional>

namespace engine {
class Runtime;
}

namespace app {

// Opens the window, then loops: poll window events into the runtime's input, run one frame with
// the measured frame time, draw, present. Ends when the window closes, the game quits, or after
// options.frames frames (then writes options.screenshot if set). `beforeFrame` runs before each
// frame (scripted input, watches). Returns the process exit status.
// With `frameTime` set, each frame runs with the time it gives (a replay's recorded times)
// instead of the measured one.
// F12 saves a screenshot into the data folder's screenshots/, F3 shows the frame-time overlay;
// keyboard keys follow the config folder's bindings.json. At the end `windowState` gets the
// window's size in points and whether it was fullscreen.
int runWindowed(engine::Runtime& runtime, const Options& options,
                const std::function<void(long long frame)>& beforeFrame,
                const std::function<void(long long frame)>& afterFrame,
                const std::function<float(long long frame)>& frameTime = {},
                const std::function<void(int width, int height, bool fullscreen)>& windowState = {});

}  // namespace app
