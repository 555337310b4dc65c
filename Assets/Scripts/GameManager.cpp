#include "Scripts/GameManager.h"

#include "Scripts/GameConstant.h"
#include "engine/core/Runtime.h"

#include <string>

engine::Ref<GameManager> GameManager::instance;

void GameManager::reflect(engine::TypeBuilder<GameManager>& t) {
    t.field("isgrounded", &GameManager::isgrounded)
        .field("Reset", &GameManager::Reset)
        .field("Bikes", &GameManager::Bikes)
        .field("Player", &GameManager::Player)
        .field("SpwanPoint", &GameManager::SpwanPoint)
        .field("spawnPoints", &GameManager::spawnPoints);
}

void GameManager::onStart() {
    registerInstance();
    placeBikeForFreeRide();
}

int GameManager::bikeIndex() {
    const int selected = GameConstant::Bikeselection;
    if (selected >= 0 && selected < static_cast<int>(Bikes.size())) return selected;
    log().info("Bikeselection " + std::to_string(selected) + " names no bike of this ride; riding bike 0");
    // Everything else that indexes by the selection reads it again, so it must agree.
    GameConstant::Bikeselection = 0;
    return 0;
}

void GameManager::placeBikeForFreeRide() {
    if (Bikes.empty()) return;
    for (auto& bike : Bikes)
        if (bike) bike->setActive(false);
    engine::SceneObject* bike = Bikes[static_cast<size_t>(bikeIndex())].get();
    if (!bike) return;
    bike->setActive(true);
    if (engine::SceneObject* start = SpwanPoint.get()) {
        bike->transform().setPosition(start->transform().position());
        bike->transform().setRotation(start->transform().rotation());
    }
}

void GameManager::registerInstance() {
    if (GameManager* older = instance.get(); older && older != this) destroy(*older);
    instance = this;
}
