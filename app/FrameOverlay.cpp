#include "app/FrameOverlay.h"

#include "engine/gui/Gui.h"

#include <cstdio>

namespace app {

void FrameOverlay::frame(float seconds, int64_t physicsStepsSoFar) {
    steps_ = static_cast<int>(physicsStepsSoFar - lastSteps_);
    lastSteps_ = physicsStepsSoFar;
    frameMs_ = seconds * 1000;
    // Smoothed over about half a second, so the number can be read.
    const float now = seconds > 0 ? 1 / seconds : 0;
    fps_ = fps_ == 0 ? now : fps_ + (now - fps_) * 0.05f;
}

void FrameOverlay::draw(engine::Gui& gui) const {
    if (!shown) return;
    char text[96];
    std::snprintf(text, sizeof text, "%.1f fps   %.2f ms   %d physics step%s", static_cast<double>(fps_),
                  static_cast<double>(frameMs_), steps_, steps_ == 1 ? "" : "s");
    const engine::Color before = gui.color();
    const engine::GuiMatrix matrix = gui.matrix();
    gui.setMatrix({});
    gui.setColor({0, 0, 0, 0.6f});
    // Bottom middle, between the stick and the dials, clear of the HUD's corners.
    const float x = static_cast<float>(gui.screenWidth() - 400) / 2, y = static_cast<float>(gui.screenHeight() - 40);
    gui.drawTexture({x, y, 400, 30}, "white");
    gui.setColor(engine::Color::white());
    gui.label({x + 8, y + 4, 392, 24}, text, 18, {1, 1, 0.6f, 1});
    gui.setColor(before);
    gui.setMatrix(matrix);
}

}  // namespace app
