#pragma once
// The loading routine shared by the main menu and the level selection: loads the ride scene in
// the background behind the loading screen, the bar following the load's progress every frame
// until the ride replaces the menu. A chosen bike that is not owned is replaced by bike 0 first.
// It waits frame by frame, not by time, so it also runs while the time scale is 0.
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {
class Component;
class SceneObject;
class UiSlider;
}  // namespace engine

inline constexpr const char* kRideScene = "GamePlay";

engine::Routine loadRideBehindLoadingScreen(engine::Component& owner, engine::Ref<engine::SceneObject> loadingScreen,
                                            engine::Ref<engine::UiSlider> bar);
