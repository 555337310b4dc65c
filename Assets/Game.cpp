/*
 * Installs the game in one pass; the input and mesh systems are looked up, not added, so they must
 * exist beforehand.
 */
#include "Game.h"

#include "GameTypes.h"
#include "GamepadBindings.h"
#include "Scripts/GameSession.h"
#include "Scripts/Leaderboard.h"
#include "WheelMesh.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/MeshLibrary.h"

void installGame(engine::Runtime& rt) {
    registerGameTypes(rt.registry());
    // `addSystem` returns the new session, whose constants are registered at once.
    rt.addSystem<GameSession>().constants.registerValues(rt.registry());
    registerGamepadBindings(rt.system<engine::Input>());
    registerGameShapes(rt.system<engine::MeshLibrary>());
    // Offline until the game binary configures a server.
    rt.addSystem<Leaderboard>(rt.log());
}
