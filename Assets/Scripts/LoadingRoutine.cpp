/*
 * Settles which bike is ridden, starts the load, then copies its progress to the slider once a
 * frame until it is done.
 */
#include "Scripts/LoadingRoutine.h"

#include "Scripts/GameConstant.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/UiSlider.h"

engine::Routine loadRideBehindLoadingScreen(engine::Component& owner, engine::Ref<engine::SceneObject> loadingScreen,
                                            engine::Ref<engine::UiSlider> bar) {
    engine::Runtime& rt = owner.runtime();
    // Done before the load starts, so the ride scene cannot arrive with an unowned bike selected.
    // A bike with no stored entry counts as kBikeOwnedAbsent.
    if (rt.system<engine::Store>().getInt(StoredKeys::bikeOwned(GameConstant::of(rt).Bikeselection),
                                          StoredKeys::kBikeOwnedAbsent) == 0)
        GameConstant::of(rt).Bikeselection = 0;
    const std::shared_ptr<engine::AsyncLoad> load = rt.loadSceneAsync(kRideScene);
    if (engine::SceneObject* screen = loadingScreen.get()) screen->setActive(true);
    while (!load->isDone) {
        // Looked up again after each wait, as the slider may be gone by then.
        if (engine::UiSlider* b = bar.get()) b->setValue(load->progress);
        co_await engine::nextFrame();
    }
}
