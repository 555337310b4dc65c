#pragma once
// What the game keeps for as long as a runtime runs, across its scene loads: the menus'
// selections and the registered ride manager. A runtime has one (installGame adds it), so two
// runtimes in one process share nothing.
#include "Scripts/GameConstant.h"
#include "engine/core/Handle.h"
#include "engine/core/System.h"

class GameManager;

class GameSession : public engine::System {
public:
    GameConstant constants;
    engine::Ref<GameManager> manager;  // GameManager.instance
};
