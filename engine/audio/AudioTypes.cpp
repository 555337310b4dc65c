#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Registry.h"

namespace engine {

// Registers the component types of this module.
void registerAudioTypes(Registry& registry) {
    registry.add<AudioSource>();
    registry.add<AudioListener>();
}

}  // namespace engine
