#pragma once
namespace engine {

class Registry;

// Registers the physics component types.
void registerPhysicsTypes(Registry& registry);

}  // namespace engine
