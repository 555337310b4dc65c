/*
 * Both lookups end in the GameSession system of one runtime, so a change made through one
 * component is seen by the others there; registerValues publishes the four fields under fixed
 * names.
 */
#include "Scripts/GameConstant.h"

#include "Scripts/GameSession.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

GameConstant& GameConstant::of(const engine::Component& reader) { return of(reader.runtime()); }

GameConstant& GameConstant::of(engine::Runtime& runtime) { return runtime.system<GameSession>().constants; }

void GameConstant::registerValues(engine::Registry& registry) {
    registry.addStatic("GameConstant.Bikeselection", Bikeselection);
    registry.addStatic("GameConstant.LevelSelection", LevelSelection);
    registry.addStatic("GameConstant.Sound", Sound);
    registry.addStatic("GameConstant.Level", Level);
}
