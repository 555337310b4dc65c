/*
 * Puts the menu selections back to zero and false, and registers each one with the registry under
 * a dotted name.
 */
#include "Scripts/GameConstant.h"

#include "engine/core/Registry.h"

void GameConstant::reset() {
    Bikeselection = 0;
    LevelSelection = 0;
    Sound = 0;
    Level = false;
}

void GameConstant::registerValues(engine::Registry& registry) {
    registry.addStatic("GameConstant.Bikeselection", Bikeselection);
    registry.addStatic("GameConstant.LevelSelection", LevelSelection);
    registry.addStatic("GameConstant.Sound", Sound);
    registry.addStatic("GameConstant.Level", Level);
}
