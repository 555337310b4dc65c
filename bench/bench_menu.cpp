// The menus headless: one main menu frame (garage preview, coin displays, UI routing) and the
// ride loaded in the background behind the loading screen, from the free-ride button to the
// first frame of the ride, with the number of frames the loading screen was up.
#include "Scripts/GameConstant.h"
#include "Scripts/MainMenu.h"
#include "app/Runner.h"

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<engine::Runtime> menu() {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->loadSceneNow("MainMenu");
    for (int i = 0; i < 3; ++i) rt->frame(1.0f / 60);
    return rt;
}

void BM_MainMenuFrame(benchmark::State& state) {
    auto rt = menu();
    for (auto _ : state) rt->frame(1.0f / 60);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_RideLoadBehindLoadingScreen(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rt = menu();
        state.ResumeTiming();
        MainMenu::instance->SceneLoad();
        frames = 0;
        while (rt->sceneName() != "GamePlay") {
            rt->frame(1.0f / 60);
            ++frames;
        }
        rt->frame(1.0f / 60);  // the ride's first frame: its components start
        state.PauseTiming();
        rt.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_RideLoadBehindLoadingScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
