/*
 * Hands one registry to each subsystem's registration function in turn, UI first and tweens last.
 */
#include "engine/core/EngineTypes.h"

namespace engine {

void registerEngineTypes(Registry& registry) {
    registerUiTypes(registry);
    registerPhysicsTypes(registry);
    registerRenderTypes(registry);
    registerAudioTypes(registry);
    registerTweenTypes(registry);
}

} // namespace engine
