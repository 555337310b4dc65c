/*
 * Keeps one line of text and a countdown in seconds, and paints the text in a dark box while time
 * is left; a new text replaces the old one and restarts the countdown.
 */
#include "app/ScreenNotice.h"

#include "engine/gui/Gui.h"

#include <algorithm>
#include <utility>

namespace app {

void ScreenNotice::show(std::string text, float seconds) {
    text_ = std::move(text);
    left_ = seconds;
}

void ScreenNotice::frame(float seconds) { left_ = std::max(0.0f, left_ - seconds); }

void ScreenNotice::draw(engine::Gui& gui) const {
    if (!shown()) return;
    const engine::Color before = gui.color();
    const engine::GuiMatrix matrix = gui.matrix();
    gui.setMatrix({});
    // Sized to the window's height, so it reads the same at 680 and 2160 pixels.
    const float k = static_cast<float>(gui.screenHeight()) / 720.0f;
    const float w = 360 * k, h = 44 * k;
    // Centred across the window: at 1280x720 k is 1, so x is (1280 - 360) / 2 = 460.
    const float x = (static_cast<float>(gui.screenWidth()) - w) / 2, y = 110 * k;
    gui.setColor({0, 0, 0, 0.7f});
    gui.drawTexture({x, y, w, h}, "white");
    gui.setColor(engine::Color::white());
    gui.label({x + 16 * k, y + 8 * k, w - 32 * k, h - 16 * k}, text_, static_cast<int>(24 * k), {1, 1, 1, 1});
    gui.setColor(before);
    gui.setMatrix(matrix);
}

}  // namespace app
