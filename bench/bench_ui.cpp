// Cost of routing pointers through an idle ride screen (joysticks, buttons, bars and counters,
// about 60 objects) once the UI's cached tree is built: with nothing changed nothing is laid out
// again, so it is tens of nanoseconds; a layout of the whole screen costs about half a microsecond.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

#include <string>

namespace {

using namespace engine;

SceneObject& node(Runtime& rt, const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& o = rt.createObject(name, parent);
    UiRect& r = o.addComponent<UiRect>();
    r.anchorMin = r.anchorMax = anchor;
    r.pivot = anchor;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return o;
}

void BM_IdleRideScreenRoutePointers(benchmark::State& state) {
    Runtime rt{RuntimeSettings{}};
    installEngine(rt);
    SceneObject& root = rt.createObject("Ride");
    root.addComponent<UiRect>();
    root.addComponent<Canvas>();
    for (int i = 0; i < 12; ++i) {
        SceneObject& group =
            node(rt, "Group" + std::to_string(i), &root, {0, 0}, {20.0f + static_cast<float>(i) * 90, 20}, {80, 80});
        group.addComponent<UiImage>();
        if (i % 3 == 0) group.addComponent<UiButton>();
        for (int k = 0; k < 4; ++k) {
            SceneObject& c =
                node(rt, "Item" + std::to_string(k), &group, {0.5f, 0.5f}, {0, static_cast<float>(k) * 10}, {40, 8});
            c.addComponent<UiImage>();
            if (k == 3) c.addComponent<UiText>().text = "0";
        }
    }
    rt.frame(1.0f / 60);
    UiSystem& ui = rt.system<UiSystem>();
    for (auto _ : state) ui.routePointers();
}
BENCHMARK(BM_IdleRideScreenRoutePointers)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
