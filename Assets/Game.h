#pragma once
namespace engine {
class Runtime;
}

// What the game adds to a runtime that has the engine's systems (engine/Engine.h): its component
// types and process-wide values, its gamepad bindings and its shapes.
void installGame(engine::Runtime& runtime);
