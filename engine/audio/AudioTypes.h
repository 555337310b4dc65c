#pragma once
namespace engine {

class Registry;

// Registers the audio component types.
void registerAudioTypes(Registry& registry);

}  // namespace engine
