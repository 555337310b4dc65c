// Cost of the game's own frame: one headless frame of the ride scene at 60 fps, and loading it.
#include "app/Runner.h"
#include "engine/input/Input.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GamePlayFrame(benchmark::State& state) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->loadSceneNow("GamePlay");
    rt->system<engine::Input>().setKey("W", true);  // riding, not idling
    for (int i = 0; i < 120; ++i) rt->frame(1.0f / 60);
    for (auto _ : state) rt->frame(1.0f / 60);
}
BENCHMARK(BM_GamePlayFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LoadGamePlay(benchmark::State& state) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    for (auto _ : state) {
        rt->loadSceneNow("GamePlay");
        rt->frame(1.0f / 60);  // the old scene is destroyed and the new one starts
    }
}
BENCHMARK(BM_LoadGamePlay)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
