#include "app/WindowedRun.h"

#include "app/DesktopSettings.h"
#include "app/FrameOverlay.h"
#include "app/FramePacer.h"
#include "app/Runner.h"
#include "app/ScreenNotice.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/KeyBindings.h"

#include "engine/core/Runtime.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/gui/Gui.h"
#include <sys/resource.h>
#include <unistd.h>

namespace app {

namespace {

// CPU time of the main thread, seconds: what the frame costs us, whatever the GPU, the driver's
// own threads (a software rasteriser's too) and vsync do.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of every thread of the process, seconds: the software rasteriser's threads included.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The most resident memory the process has held, MB.
double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

// Seconds since this process started, from the kernel's record of its start (10 ms steps), so
// the time before main() (loading libraries) counts too.
double secondsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Field 22, the start time in clock ticks after boot; the command name before it may hold spaces.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {}
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// WHEELIE_RENDER_QUALITY picks the renderer's quality profile (engine/render/RenderQuality.h).
bool renderQualityFromEnvironment(engine::RenderQuality& quality) {
    const char* env = std::getenv("WHEELIE_RENDER_QUALITY");
    if (!env || !*env) return true;
    const auto parsed = engine::parseRenderQuality(env);
    if (!parsed) {
        std::fprintf(stderr, "wheelie: WHEELIE_RENDER_QUALITY=%s: expected auto, full or light\n", env);
        return false;
    }
    quality = *parsed;
    return true;
}

// The ride's dials are drawn at their textures' pixel sizes from 85 % of the screen's width and
// 80 % of its height: the 128-pixel speed dial, with 8 pixels to spare, needs (128 + 8) / 0.15
// by (128 + 8) / 0.2. In a smaller window it touches or leaves the edges.
constexpr int kHudMinWidth = 907;
constexpr int kHudMinHeight = 680;

// F12: a PNG named after the local time, in the data folder's screenshots/, and one log line.
// Empty when saved, else what the player is told: nothing else would tell them.
std::string saveScreenshot(engine::Runtime& runtime, const engine::Renderer& renderer,
                           const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path file = dir / ("wheelie-" + std::string(stamp) + ".png");
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
        file = dir / ("wheelie-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
    if (renderer.screenshot(file)) {
        runtime.log().info("screenshot saved to " + file.string());
        return {};
    }
    runtime.log().error("screenshot " + file.string() + ": cannot be written");
    return "Screenshot not saved: " + file.string() + " cannot be written";
}

// The window and its renderer, or the exit status when they cannot be had.
struct Display {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    int status = 0;
};

Display openDisplay(engine::Runtime& runtime, const Options& options) {
    Display d;
    engine::RendererSettings rendererSettings;
    if (!renderQualityFromEnvironment(rendererSettings.quality)) {
        d.status = 2;
        return d;
    }
    // WHEELIE_PARTIAL_FRAMES=0 draws every frame whole: the check that a partly drawn frame
    // comes out as a whole one.
    if (const char* partial = std::getenv("WHEELIE_PARTIAL_FRAMES"))
        rendererSettings.partialFrames = std::string(partial) != "0";
    try {
        engine::WindowSettings ws;
        ws.width = options.width;
        ws.height = options.height;
        ws.vsync = options.vsync;
        // The display's rate is not known before the window opens: most run at 60.
        ws.frameRateCap = options.maxFps ? *options.maxFps : options.vsync ? 60 : 0;
        ws.fullscreen = options.fullscreen;
        ws.minWidth = kHudMinWidth;
        ws.minHeight = kHudMinHeight;
        if (options.width < kHudMinWidth || options.height < kHudMinHeight)
            std::fprintf(stderr, "wheelie: a %dx%d window would cut off the dials; opening it at least %dx%d\n",
                         options.width, options.height, kHudMinWidth, kHudMinHeight);
        d.window = std::make_unique<engine::Window>(ws);
        d.window->syncScreenSize(runtime);
        d.renderer = std::make_unique<engine::Renderer>(runtime, rendererSettings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wheelie: %s\n", e.what());
        d.status = 1;
    }
    return d;
}

// Keyboard keys act as the config folder's bindings.json says.
void applyKeyBindings(engine::Runtime& runtime, const Options& options) {
    const std::filesystem::path configDir = options.configDir.empty() ? defaultConfigDir() : options.configDir;
    std::string error;
    engine::KeyBindings bindings = engine::KeyBindings::load(configDir / "bindings.json", error);
    if (!error.empty()) runtime.log().error(error);
    runtime.system<engine::Input>().setBindings(std::move(bindings), configDir / "bindings.json");
}

FramePacer makePacer(const Options& options, const engine::Window& window) {
    FramePacer::Settings pacing;
    pacing.vsync = options.vsync;
    pacing.swapInterval = window.swapInterval();
    pacing.refreshHz = window.refreshRate();
    if (options.maxFps) pacing.maxFps = *options.maxFps;
    return FramePacer(pacing);
}

// What the loop measured, for the closing lines.
struct RunStats {
    long long frames = 0;
    long long framesDrawn = 0;  // the others looked as the frame before and were not drawn
    double seconds = 0;
    double cpuInFrames = 0;           // s of the main thread inside frames
    double processCpuAfterFirst = 0;  // all threads, s, at the end of the first frame
    double firstFrameAt = -1;         // s from the process start to the first frame on screen
};

struct Loop {
    engine::Runtime& runtime;
    const Options& options;
    Display& display;
    FrameOverlay overlay;
    ScreenNotice notice;
    std::filesystem::path shotDir;
    bool screenshotWanted = false;
};

// F12 saves a frame drawn, the next one if this was not, and says so on screen.
void takeScreenshotIfAsked(Loop& loop, bool drawn) {
    loop.screenshotWanted = loop.display.window->takeScreenshotRequest() || loop.screenshotWanted;
    if (loop.screenshotWanted && drawn) {
        const std::string failure = saveScreenshot(loop.runtime, *loop.display.renderer, loop.shotDir);
        loop.notice.show(failure.empty() ? "Screenshot saved" : failure);
        loop.screenshotWanted = false;
    } else if (loop.screenshotWanted) {
        loop.display.renderer->redrawNextFrame();
    }
}

RunStats runFrames(Loop& loop, const std::function<void(long long)>& beforeFrame,
                   const std::function<void(long long)>& afterFrame, const std::function<float(long long)>& frameTime) {
    engine::Runtime& runtime = loop.runtime;
    engine::Window& window = *loop.display.window;
    engine::Renderer& renderer = *loop.display.renderer;
    const Options& options = loop.options;
    FramePacer pacer = makePacer(options, window);
    bool saidCap = false;
    auto sayCap = [&] {
        if (saidCap || !pacer.cap() || !pacer.vsyncIgnored()) return;
        saidCap = true;
        runtime.log().info("frames: the display does not wait for vsync; capped at " +
                           std::to_string(static_cast<int>(*pacer.cap() + 0.5)) + " per second");
    };

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    RunStats stats;
    // The first frame has no measured time before it; it counts as one at 60 Hz.
    float dt = 1.0f / 60;
    while (!options.frames || stats.frames < *options.frames) {
        if (!window.pollEvents(runtime)) break;
        if (window.takeOverlayToggle()) loop.overlay.shown = !loop.overlay.shown;
        // The last frame is drawn whatever it shows, for --screenshot to read; a lost picture, and
        // a frame whose notice comes or goes, are drawn whole.
        const bool noticeBefore = loop.notice.shown();
        if (window.takeExposed() || noticeBefore)
            renderer.redrawNextFrame();
        else if (options.frames && stats.frames + 1 == *options.frames)
            renderer.drawNextFrame();
        beforeFrame(stats.frames);
        const double cpu0 = cpuSeconds();
        const float frameDt = frameTime ? frameTime(stats.frames) : dt;
        runtime.frame(frameDt);
        stats.cpuInFrames += cpuSeconds() - cpu0;
        loop.overlay.frame(frameDt, runtime.time().physicsSteps);
        loop.notice.frame(dt);
        afterFrame(stats.frames);
        ++stats.frames;
        // A frame that would look as the last one is not drawn: the window keeps showing that.
        const bool drawn = renderer.drewFrame();
        if (drawn) {
            window.swap();
            ++stats.framesDrawn;
        }
        takeScreenshotIfAsked(loop, drawn);
        if (stats.firstFrameAt < 0) {
            stats.firstFrameAt = secondsSinceProcessStart();
            stats.processCpuAfterFirst = processCpuSeconds();
        }
        if (const auto next = drawn ? pacer.afterSwap(Clock::now()) : pacer.afterSkippedFrame(Clock::now()))
            std::this_thread::sleep_until(*next);
        sayCap();
        if (runtime.quitRequested()) break;
        const Clock::time_point now = Clock::now();
        dt = std::chrono::duration<float>(now - last).count();
        last = now;
    }
    stats.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return stats;
}

void printSummary(const RunStats& s, const engine::Renderer& renderer) {
    // Frames after the first, whose cost includes loading and the shaders' first compile.
    const double allThreadsMs =
        s.frames > 1 ? (processCpuSeconds() - s.processCpuAfterFirst) * 1000.0 / static_cast<double>(s.frames - 1)
                     : 0.0;
    std::printf(
        "frames %lld, seconds %.3f, fps %.1f, cpu ms/frame %.3f, all threads %.3f, peak memory %.0f MB, "
        "first frame after %.2f s\n",
        s.frames, s.seconds, s.seconds > 0 ? static_cast<double>(s.frames) / s.seconds : 0.0,
        s.frames > 0 ? s.cpuInFrames * 1000.0 / static_cast<double>(s.frames) : 0.0, allThreadsMs,
        peakResidentMegabytes(), s.firstFrameAt);
    const engine::RenderStats& drawn = renderer.stats();
    std::printf("last frame: %d draw calls, %d triangles; %lld frames drawn\n", drawn.drawCalls, drawn.triangles,
                s.framesDrawn);
    std::fflush(stdout);
}

}  // namespace

int runWindowed(engine::Runtime& runtime, const Options& options, const std::function<void(long long)>& beforeFrame,
                const std::function<void(long long)>& afterFrame, const std::function<float(long long)>& frameTime,
                const std::function<void(int, int, bool)>& windowState) {
    Display display = openDisplay(runtime, options);
    if (display.status != 0) return display.status;
    applyKeyBindings(runtime, options);
    Loop loop{runtime, options, display,
              {},      {},      (options.dataDir.empty() ? defaultDataDir() : options.dataDir) / "screenshots"};
    runtime.setFrameDrawer([&loop](engine::Runtime& rt) {
        loop.overlay.draw(rt.system<engine::Gui>());
        loop.notice.draw(rt.system<engine::Gui>());
        loop.display.renderer->draw();
    });
    // Frame rates measured with vsync still on would only show the display's rate.
    if (!options.vsync && display.window->swapInterval() != 0)
        std::fprintf(stderr, "wheelie: --no-vsync: the GL driver keeps waiting for the display (swap interval %d)\n",
                     display.window->swapInterval());

    const RunStats stats = runFrames(loop, beforeFrame, afterFrame, frameTime);

    int status = 0;
    if (!options.screenshot.empty() && !display.renderer->screenshot(options.screenshot)) {
        std::fprintf(stderr, "wheelie: --screenshot %s: cannot be written\n", options.screenshot.string().c_str());
        status = kExitWriteFailed;
    }
    runtime.setFrameDrawer({});
    if (windowState) windowState(display.window->width(), display.window->height(), display.window->fullscreen());
    printSummary(stats, *display.renderer);
    return status;
}

}  // namespace app
