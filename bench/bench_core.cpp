// What core's caches save: each kept answer against the plain way of working it out.
//   hook lists and lists by type (ComponentIndex): a frame and type lookups, kept / plain
//   world poses (Transform stamps): reading poses in a tree where little moves, kept / composed
//   watch lists (TransformWatch): finding the few moved among many still, listed / scanned
#include "app/Runner.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using engine::Component;
using engine::Runtime;
using engine::RuntimeSettings;
using engine::SceneObject;
using engine::Transform;
using engine::Vec3;

class Idle : public Component {  // most components: a drawable or a collider, no per-frame hook
    WHEELIE_COMPONENT(Idle)
};
class Ticking : public Component {
    WHEELIE_COMPONENT(Ticking)
public:
    void onUpdate() override { benchmark::DoNotOptimize(++ticks); }
    int ticks = 0;
};

constexpr int kComponents = 3000, kTickingEvery = 30;  // as a ride scene: 1 in 30 has a hook

std::unique_ptr<Runtime> manyComponents(bool plain) {
    auto rt = std::make_unique<Runtime>(RuntimeSettings{});
    rt->componentIndex().setPlain(plain);
    for (int i = 0; i < kComponents; ++i) {
        SceneObject& o = rt->createObject("c");
        if (i % kTickingEvery == 0)
            o.addComponent<Ticking>();
        else
            o.addComponent<Idle>();
    }
    rt->frame(0.02f);
    return rt;
}

const char* mode(bool plain) { return plain ? "plain" : "kept"; }

// The hook passes of a frame (physics step, update, late update, GUI) over 3000 components.
void BM_HookPasses(benchmark::State& state) {
    const bool plain = state.range(0) != 0;
    auto rt = manyComponents(plain);
    for (auto _ : state) rt->frame(0.02f);
    state.SetLabel(mode(plain));
}
BENCHMARK(BM_HookPasses)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Ten systems asking for their components by type, as each frame does.
void BM_ComponentsOfType(benchmark::State& state) {
    const bool plain = state.range(0) != 0;
    auto rt = manyComponents(plain);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i)
            rt->forEachComponentOfType<Ticking>([](Ticking& t) { benchmark::DoNotOptimize(t.ticks); });
        rt->componentIndex().compact();  // the end of a frame, where plain answers are dropped
    }
    state.SetLabel(mode(plain));
}
BENCHMARK(BM_ComponentsOfType)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The ride scene's frame with the component index kept and plain.
void BM_GamePlayFrameIndex(benchmark::State& state) {
    const bool plain = state.range(0) != 0;
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->loadSceneNow("GamePlay");
    rt->componentIndex().setPlain(plain);
    rt->system<engine::Input>().setKey("W", true);
    for (int i = 0; i < 120; ++i) rt->frame(1.0f / 60);
    for (auto _ : state) rt->frame(1.0f / 60);
    state.SetLabel(mode(plain));
}
BENCHMARK(BM_GamePlayFrameIndex)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The world position worked out from the local poses up the chain, as without the kept pose.
Vec3 composedPosition(const Transform& t) {
    Vec3 p = t.localPosition();
    for (const SceneObject* a = t.parent(); a; a = a->transform().parent()) {
        const Transform& at = a->transform();
        p = at.localPosition() + at.localRotation() * (at.localScale() * p);
    }
    return p;
}

// 400 leaves six deep (a rider's bones, a bike's parts), each read four times a frame, one
// root moved a frame.
void BM_WorldPositions(benchmark::State& state) {
    const bool composed = state.range(0) != 0;
    Runtime rt{RuntimeSettings{}};
    std::vector<SceneObject*> roots, leaves;
    for (int r = 0; r < 20; ++r) {
        SceneObject* o = &rt.createObject("root");
        roots.push_back(o);
        for (int d = 0; d < 5; ++d) {
            o = &rt.createObject("n", o);
            o->transform().setLocalPosition({0.1f, 0.2f, 0.3f});
            o->transform().setLocalEulerAngles({5, 10, 15});
        }
        for (int l = 0; l < 20; ++l) leaves.push_back(&rt.createObject("leaf", o));
    }
    float x = 0;
    for (auto _ : state) {
        roots[static_cast<size_t>(x) % roots.size()]->transform().setLocalPosition({x, 0, 0});
        x += 1;
        for (int read = 0; read < 4; ++read)
            for (SceneObject* l : leaves)
                benchmark::DoNotOptimize(composed ? composedPosition(l->transform()) : l->transform().position());
    }
    state.SetLabel(composed ? "composed" : "kept");
}
BENCHMARK(BM_WorldPositions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 5000 still transforms of which 5 move a frame: the watch lists the moved; without it every
// stamp is compared with the one kept from the last frame.
void BM_MovedAmongStills(benchmark::State& state) {
    const bool scanned = state.range(0) != 0;
    Runtime rt{RuntimeSettings{}};
    auto watch = std::make_shared<engine::TransformWatch>();
    std::vector<SceneObject*> stills;
    for (int i = 0; i < 5000; ++i) {
        stills.push_back(&rt.createObject("still"));
        stills.back()->transform().setWatch(watch);
    }
    std::vector<uint64_t> seen(stills.size(), 0);
    std::vector<Transform*> moved;
    size_t next = 0;
    float x = 0;
    for (auto _ : state) {
        for (int m = 0; m < 5; ++m) stills[next++ % stills.size()]->transform().setLocalPosition({x += 1, 0, 0});
        if (scanned) {
            moved.clear();
            for (size_t i = 0; i < stills.size(); ++i)
                if (const uint64_t s = stills[i]->transform().stamp(); s != seen[i]) {
                    seen[i] = s;
                    moved.push_back(&stills[i]->transform());
                }
        } else {
            watch->takeChanged(moved);
        }
        benchmark::DoNotOptimize(moved.data());
    }
    state.SetLabel(scanned ? "scanned" : "listed");
}
BENCHMARK(BM_MovedAmongStills)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
