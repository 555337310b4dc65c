#pragma once
namespace engine {

class Registry;

// Registers every component type of the runtime (UI, physics, rendering, audio, tweens).
void registerEngineTypes(Registry& registry);

void registerUiTypes(Registry& registry);
void registerPhysicsTypes(Registry& registry);
void registerRenderTypes(Registry& registry);
void registerAudioTypes(Registry& registry);
void registerTweenTypes(Registry& registry);

} // namespace engine
