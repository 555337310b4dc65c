#pragma once
namespace engine {
class Registry;
}

// Registers every component type of the game.
void registerGameTypes(engine::Registry& registry);
