#include "engine/audio/AudioSystem.h"

namespace engine {

AudioSystem::AudioSystem(Runtime& runtime) : runtime_(runtime) { (void)runtime_; }
AudioSystem::~AudioSystem() = default;
void AudioSystem::update(float) {}

} // namespace engine
