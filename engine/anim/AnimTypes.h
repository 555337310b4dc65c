#pragma once
namespace engine {

class Registry;

// Registers the animation component types.
void registerAnimTypes(Registry& registry);

}  // namespace engine
