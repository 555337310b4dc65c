#include "app/WindowedRun.h"

#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

namespace app {

namespace {

// CPU time of the main thread, seconds: what the frame costs us, whatever the GPU, the driver's
// own threads (a software rasteriser's too) and vsync do.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int runWindowed(engine::Runtime& runtime, const Options& options, const std::function<void(long long)>& beforeFrame,
                const std::function<void(long long)>& afterFrame) {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    try {
        engine::WindowSettings ws;
        ws.width = options.width;
        ws.height = options.height;
        ws.vsync = options.vsync;
        ws.fullscreen = options.fullscreen;
        window = std::make_unique<engine::Window>(ws);
        window->syncScreenSize(runtime);
        renderer = std::make_unique<engine::Renderer>(runtime);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wheelie: %s\n", e.what());
        return 1;
    }
    runtime.setFrameDrawer([&](engine::Runtime&) { renderer->draw(); });

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    double cpuInFrames = 0;
    long long frame = 0;
    // The first frame has no measured time before it; it counts as one at 60 Hz.
    float dt = 1.0f / 60;
    while (!options.frames || frame < *options.frames) {
        if (!window->pollEvents(runtime)) break;
        beforeFrame(frame);
        const double cpu0 = cpuSeconds();
        runtime.frame(dt);
        cpuInFrames += cpuSeconds() - cpu0;
        afterFrame(frame);
        ++frame;
        window->swap();
        if (runtime.quitRequested()) break;
        const Clock::time_point now = Clock::now();
        dt = std::chrono::duration<float>(now - last).count();
        last = now;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int status = 0;
    if (!options.screenshot.empty() && !renderer->screenshot(options.screenshot)) {
        std::fprintf(stderr, "wheelie: --screenshot %s: cannot be written\n", options.screenshot.string().c_str());
        status = 1;
    }
    runtime.setFrameDrawer({});
    std::printf("frames %lld, seconds %.3f, fps %.1f, cpu ms/frame %.3f\n", frame, seconds,
                seconds > 0 ? static_cast<double>(frame) / seconds : 0.0,
                frame > 0 ? cpuInFrames * 1000.0 / static_cast<double>(frame) : 0.0);
    std::fflush(stdout);
    return status;
}

} // namespace app
