#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context. F11 toggles fullscreen; F12 and F3
// are noted for the run to take a screenshot and toggle its frame-time overlay.
#include "engine/gl/SdlInput.h"

#include <memory>
#include <string>
#include <utility>

struct SDL_Window;

namespace engine {

class Runtime;

struct WindowSettings {
    int width = 1280;  // window size in screen points
    int height = 720;
    std::string title = "wheelie";
    bool vsync = true;
    // Frames per second the run is held to at most (vsync or a cap); 0: as many as it can draw.
    // A software rasteriser starts fewer threads for a low one and a small window (Window.cpp).
    int frameRateCap = 0;
    bool fullscreen = false;  // the display's resolution, no mode change; F11 toggles it
    int minWidth = 0;         // screen points; the window never gets smaller (0: no limit),
    int minHeight = 0;        // neither when it opens nor when the player resizes it
};

class Window {
public:
    // Throws std::runtime_error naming what SDL or GL refused.
    explicit Window(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Feeds this frame's events to the runtime: input, screen size, focus (the application
    // pause hook). False once the window has been asked to close.
    bool pollEvents(Runtime& runtime);
    void swap();

    void setFullscreen(bool on);
    // The swap interval the driver applies: 0 swaps at once, 1 waits for the display, -1 waits
    // unless the frame is late. Asked for 0 (no vsync), some drivers keep waiting regardless.
    int swapInterval() const;
    // Refresh rate of the display the window is on, Hz; 0 when the display does not say.
    int refreshRate() const;
    bool fullscreen() const { return fullscreen_; }
    bool focused() const { return focused_; }
    // The drawable size in pixels (larger than the window size on high-density screens).
    int pixelWidth() const;
    int pixelHeight() const;
    // Sets the runtime's screen size to the drawable size.
    void syncScreenSize(Runtime& runtime) const;
    // The window size in screen points (what a stored window size means).
    int width() const;
    int height() const;
    // True once after F12 / F3 went down (whatever the key bindings say).
    bool takeScreenshotRequest() { return std::exchange(screenshotRequested_, false); }
    bool takeOverlayToggle() { return std::exchange(overlayToggled_, false); }
    // True once after the window's picture was lost (uncovered, restored): draw it afresh.
    bool takeExposed() { return std::exchange(exposed_, false); }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    SdlInput input_;
    void keepMinimumSize();

    bool fullscreen_ = false;
    bool focused_ = true;
    // The windowed size and place to go back to from fullscreen.
    static constexpr int kUnplaced = -1000000;
    int windowedWidth_ = 0, windowedHeight_ = 0;
    int windowedX_ = kUnplaced, windowedY_ = kUnplaced;
    int minWidth_ = 0, minHeight_ = 0;
    bool screenshotRequested_ = false;
    bool overlayToggled_ = false;
    bool exposed_ = false;
};

}  // namespace engine
