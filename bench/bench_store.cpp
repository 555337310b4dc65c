// Cost of the player-progress store inside the frame loop: one frame's commit and one read.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/store/Store.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "bench-store-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A store the size of a played-in save: settings, owned bikes, per-level bests.
void fill(engine::Store& store) {
    store.setFloat("Sound", 0.8f);
    store.setInt("Music", 1);
    store.setInt("Coins", 1200);
    for (int i = 0; i < 20; ++i) store.setInt("Bike." + std::to_string(i) + ".Owned", i % 2);
    for (int i = 0; i < 60; ++i) store.setFloat("Level." + std::to_string(i) + ".Best", 30.0f + static_cast<float>(i));
    store.save();
}

// A typical frame that saves: five keys changed, then the end-of-frame commit.
void BM_StoreCommitFrame5Keys(benchmark::State& state) {
    TempDir dir;
    engine::Log log;
    engine::Store store(dir.path() / "progress.db", log);
    fill(store);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        store.setInt("Coins", 1200 + frame);
        store.setInt("Level.3.Stars", frame % 4);
        store.setFloat("Level.3.Best", 30.0f - static_cast<float>(frame) * 0.001f);
        store.setFloat("Odometer", static_cast<float>(frame) * 0.5f);
        store.setString("LastBike", frame % 2 ? "Chopper" : "Moped");
        store.commitFrame();
    }
    if (log.entries().size() != 1) state.SkipWithError("store logged an error");
}
BENCHMARK(BM_StoreCommitFrame5Keys)->Repetitions(9)->ReportAggregatesOnly(true);

// One step of the wallet's stepped credit: read the balance, write it back one higher and save
// at once (a 1000-coin credit does this once a frame for 1000 frames).
void BM_StoreSteppedCreditSave(benchmark::State& state) {
    TempDir dir;
    engine::Log log;
    engine::Store store(dir.path() / "progress.db", log);
    fill(store);
    for (auto _ : state) {
        store.setInt("coinsValue", store.getInt("coinsValue") + 1);
        store.save();
    }
    if (log.entries().size() != 1) state.SkipWithError("store logged an error");
}
BENCHMARK(BM_StoreSteppedCreditSave)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_StoreGetInt(benchmark::State& state) {
    TempDir dir;
    engine::Log log;
    engine::Store store(dir.path() / "progress.db", log);
    fill(store);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("Bike.7.Owned"));
}
BENCHMARK(BM_StoreGetInt)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
