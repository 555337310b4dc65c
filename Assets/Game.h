#pragma once
namespace engine {
class Runtime;
}

// What the game adds to a runtime that has the engine's systems (engine/Engine.h): its component
// types, its session (the menus' selections and the ride manager, GameSession.h) with the
// selections reachable by name, its gamepad bindings, its shapes and the leaderboard.
void installGame(engine::Runtime& runtime);
