// Input polling while a replay or device floods it with new axis names every frame: each frame
// costs the same however many names came before (past the cap new names are dropped).
#include "engine/input/Input.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_PollWithNewAxisNamesEveryFrame(benchmark::State& state) {
    engine::Input in;
    const int perFrame = static_cast<int>(state.range(0));
    long long name = 0;
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) in.setGamepadAxis("axis" + std::to_string(name++), 0.5f);
        in.poll(1.0f / 60);
        benchmark::DoNotOptimize(in.getAxis("Vertical"));
    }
}
BENCHMARK(BM_PollWithNewAxisNamesEveryFrame)->Arg(0)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
