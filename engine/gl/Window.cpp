#include "engine/gl/Window.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#ifdef __linux__
#include <sched.h>
#endif

namespace engine {

namespace {

std::runtime_error sdlError(const std::string& what) { return std::runtime_error(what + ": " + SDL_GetError()); }

// Mesa's llvmpipe starts a raster thread per CPU of the machine, even when this process may run
// on only two of them, and past a few threads a frame only spends more time handing out its
// tiles: one more than the CPUs the process may use (on two CPUs a ride then draws about a third
// more frames than with one per CPU), at most kMaxRasterThreads. Held to a frame rate, a run
// needs fewer: the driver waits for each pass's tiles before it bins the next, so every extra
// thread is woken, and synchronised, three times a frame for a share of work that one thread
// does in time. One per 1280x720 window at 60 fps: a capped ride then costs about a fifth less
// CPU than with two threads. A fullscreen window's size is not known yet: it gets the most. Read
// when the driver loads, so set before the first window; a count the user set is kept.
void limitSoftwareRasterThreads(const WindowSettings& settings) {
    constexpr int kMaxRasterThreads = 8;  // best frame rate of a ride on 15 cores; 12 or 15 only cost more
    constexpr double kThreadsPerFrameRate = 1.0 / (1280.0 * 720.0 * 60.0);  // per pixel per frame a second
    int most = kMaxRasterThreads;
    if (settings.frameRateCap > 0 && !settings.fullscreen) {
        const double load = static_cast<double>(settings.width) * settings.height * settings.frameRateCap;
        most = std::clamp(static_cast<int>(std::ceil(load * kThreadsPerFrameRate - 1e-9)), 1, kMaxRasterThreads);
    }
#ifdef __linux__
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return;
    const int count = std::clamp(CPU_COUNT(&cpus) + 1, 1, most);
    setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 0);
#else
    (void)most;
#endif
}

}  // namespace

Window::Window(const WindowSettings& settings) {
    limitSoftwareRasterThreads(settings);
    // Touches come as touches only, not also as a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw sdlError("cannot start SDL video");
    // Controllers are optional: a machine without them still plays.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_ClearError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth buffer: the 3D pass draws into one of its own (FrameTarget.h), and only the 2D
    // layers are drawn into the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    minWidth_ = std::max(settings.minWidth, 0);
    minHeight_ = std::max(settings.minHeight, 0);
    const int width = std::max(settings.width, minWidth_), height = std::max(settings.height, minHeight_);
    windowedWidth_ = width;
    windowedHeight_ = height;
    // Fullscreen opens at the display's own size and place: without a window manager to honour
    // the fullscreen request (a bare X server), the window would keep the windowed size while
    // the game drew and placed pointers for the display's.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = width, h = height;
    SDL_Rect display{};
    if (settings.fullscreen && SDL_GetDisplayBounds(0, &display) == 0)
        x = display.x, y = display.y, w = display.w, h = display.h;
    window_ = SDL_CreateWindow(settings.title.c_str(), x, y, w, h, flags);
    if (!window_) {
        SDL_Quit();
        throw sdlError("cannot open a " + std::to_string(width) + "x" + std::to_string(height) + " window");
    }
    // Window managers take this as a hint; keepMinimumSize() covers those that ignore it.
    if (minWidth_ > 0 || minHeight_ > 0)
        SDL_SetWindowMinimumSize(window_, std::max(minWidth_, 1), std::max(minHeight_, 1));
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw sdlError("cannot create an OpenGL 3.3 core context");
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Adaptive vsync where the driver has it, plain vsync otherwise.
    if (settings.vsync) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    // Made fullscreen once the context exists: made so by SDL_CreateWindow, a bare X server's GL
    // drawable kept the windowed size however large the window became.
    if (settings.fullscreen && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) fullscreen_ = true;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

int Window::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

void Window::syncScreenSize(Runtime& runtime) const {
    const int w = pixelWidth(), h = pixelHeight();
    if (w > 0 && h > 0 && (w != runtime.screenWidth() || h != runtime.screenHeight())) runtime.setScreenSize(w, h);
}

void Window::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (on) {
        // The display's size and place first, as when opening fullscreen (see the constructor).
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_Rect display{};
        const int index = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) == 0) {
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        }
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) fullscreen_ = true;
        return;
    }
    if (SDL_SetWindowFullscreen(window_, 0) != 0) return;
    fullscreen_ = false;
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    if (windowedX_ != kUnplaced)
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    else
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool Window::pollEvents(Runtime& runtime) {
    bool open = true;
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 scale(ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f,
                     wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f);
    const Vec2 pixels(static_cast<float>(pw), static_cast<float>(ph));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            open = false;
        } else if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: open = false; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: exposed_ = true; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                keepMinimumSize();
                syncScreenSize(runtime);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (focused_) {
                    focused_ = false;
                    input_.releaseAll(runtime.system<engine::Input>());
                    runtime.setApplicationPaused(true);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (!focused_) {
                    focused_ = true;
                    runtime.setApplicationPaused(false);
                }
                break;
            default: break;
            }
        } else {
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (e.key.keysym.sym == SDLK_F11) setFullscreen(!fullscreen_);
                if (e.key.keysym.sym == SDLK_F12) screenshotRequested_ = true;
                if (e.key.keysym.sym == SDLK_F3) overlayToggled_ = !overlayToggled_;
            }
            input_.handle(e, runtime.system<engine::Input>(), scale, pixels);
        }
    }
    syncScreenSize(runtime);
    return open;
}

void Window::keepMinimumSize() {
    if (fullscreen_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w < minWidth_ || h < minHeight_) SDL_SetWindowSize(window_, std::max(w, minWidth_), std::max(h, minHeight_));
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

int Window::swapInterval() const { return SDL_GL_GetSwapInterval(); }

int Window::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

}  // namespace engine
