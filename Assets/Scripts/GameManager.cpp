#include "Scripts/GameManager.h"

#include "engine/core/Runtime.h"

engine::Ref<GameManager> GameManager::instance;

void GameManager::reflect(engine::TypeBuilder<GameManager>& t) {
    t.field("isgrounded", &GameManager::isgrounded)
        .field("Reset", &GameManager::Reset)
        .field("Player", &GameManager::Player);
}

void GameManager::onStart() { registerInstance(); }

void GameManager::registerInstance() {
    if (GameManager* older = instance.get(); older && older != this) destroy(*older);
    instance = this;
}
