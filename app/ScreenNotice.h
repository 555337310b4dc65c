#pragma once
// A short line at the top of the window for a few seconds ("Screenshot saved"), drawn over the
// GUI pass like the frame-time overlay; it changes nothing in the game.
#include <string>

namespace engine {
class Gui;
}

namespace app {

class ScreenNotice {
public:
    void show(std::string text, float seconds = 2.0f);
    // After each frame, with its unscaled time in seconds.
    void frame(float seconds);
    void draw(engine::Gui& gui) const;

    const std::string& text() const { return text_; }
    bool shown() const { return left_ > 0; }

private:
    std::string text_;
    float left_ = 0;
};

}  // namespace app
