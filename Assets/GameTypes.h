#pragma once
namespace engine {
class Registry;
}

// Registers every component type of the game and its process-wide values.
void registerGameTypes(engine::Registry& registry);
