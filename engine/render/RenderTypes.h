#pragma once
namespace engine {

class Registry;

// Registers the drawable component types.
void registerRenderTypes(Registry& registry);

}  // namespace engine
