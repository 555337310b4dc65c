#pragma once
namespace engine {

class Registry;

// Registers the retained UI's component types.
void registerUiTypes(Registry& registry);

}  // namespace engine
