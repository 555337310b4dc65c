#pragma once
// What a runtime of this engine has: its systems and the component types scene files can name.
// Core only defines the seam (core/System.h); this is where the modules are put together.
namespace engine {

class Registry;
class Runtime;

// Input, GUI, UI, physics, audio, tweens and the store, in the order they take part in a frame,
// and the library of shapes mesh renderers draw.
void addEngineSystems(Runtime& runtime);
// The engine's component types: UI, physics, drawables, audio.
void registerEngineTypes(Registry& registry);
// Both of the above: a runtime ready for the engine's scenes.
void installEngine(Runtime& runtime);

}  // namespace engine
