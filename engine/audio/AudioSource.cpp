/*
 * Playback state is kept here as plain flags and times in main_ and oneShots_, and the calls only
 * change that state. AudioSystem::update() later reads it, advances the times and drives the
 * device. Disabling or destroying the source bypasses that update and goes straight to release().
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"

#include <algorithm>

namespace engine {

void AudioSource::setVolume(float v) { volume_ = std::clamp(v, 0.0f, 1.0f); }
void AudioSource::setSpatialBlend(float b) { spatialBlend_ = std::clamp(b, 0.0f, 1.0f); }

void AudioSource::play() {
    if (!clip || !isActiveAndEnabled()) return;
    // Copied, so assigning another clip to the field does not change the sound already running.
    main_.clip = clip.clip;
    main_.clipName = clip.name;
    main_.time = 0.0f;
    main_.volumeScale = 1.0f;
    main_.playing = true;
    main_.held = false;
    main_.justStarted = true;
    // Any slot already held is kept; this flag makes sync() stop and rewind it.
    main_.restart = true;
}

void AudioSource::stop() {
    // The slot stays set so the next update can find the device source and free it.
    main_.playing = false;
    main_.held = false;
    main_.time = 0.0f;
}

void AudioSource::pause() {
    if (main_.playing) main_.held = true;
}

void AudioSource::unPause() { main_.held = false; }

void AudioSource::playOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    Voice v;
    v.clip = oneShot.clip;
    v.clipName = oneShot.name;
    // Multiplied by the source volume in sync(): 0.5 on a source at 0.5 gives a gain of 0.25.
    v.volumeScale = std::clamp(volumeScale, 0.0f, 1.0f);
    v.playing = true;
    oneShots_.push_back(std::move(v));
}

// Erasing the voices here would lose their slot numbers and leave those device sources marked as
// used.
void AudioSource::stopOneShots() {
    // The audio update frees their device sources and drops them.
    for (Voice& v : oneShots_) v.playing = false;
}

std::string AudioSource::validate() const {
    // Written as a negated comparison so that NaN is refused too.
    if (!(minDistance > 0.0f)) return "minDistance must be above 0 m";
    if (!(maxDistance >= minDistance)) return "maxDistance must not be below minDistance";
    return {};
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

// Silence at once: the component may be freed before the next audio update.
void AudioSource::onDisable() { runtime().system<engine::AudioSystem>().release(*this); }
// Harmless after onDisable(): the slots are already -1 and the one-shots gone.
void AudioSource::onDestroy() { runtime().system<engine::AudioSystem>().release(*this); }

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .accessor<float>(
            "volume", [](const AudioSource& s) { return s.volume(); }, [](AudioSource& s, float v) { s.setVolume(v); })
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .accessor<float>(
            "spatialBlend", [](const AudioSource& s) { return s.spatialBlend(); },
            [](AudioSource& s, float b) { s.setSpatialBlend(b); })
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .property("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
        .property("time", [](const AudioSource& s) { return s.time(); });
    t.method("Play", &AudioSource::Play)
        .method("Stop", &AudioSource::Stop)
        .method("Pause", &AudioSource::Pause)
        .method("UnPause", &AudioSource::UnPause);
}

}  // namespace engine
