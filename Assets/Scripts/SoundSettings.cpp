/*
 * Links two sliders to the stored volumes in both directions. Enabling the component loads the
 * store into the sliders, and the two setters write a limited value back. No volume is kept here,
 * so the store holds the only copy that other code needs to read.
 */
#include "Scripts/SoundSettings.h"

#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/UiSlider.h"

#include <algorithm>
#include <cmath>

void SoundSettings::reflect(engine::TypeBuilder<SoundSettings>& t) {
    t.field("musicSlider", &SoundSettings::musicSlider)
        .field("effectsSlider", &SoundSettings::effectsSlider)
        .method("Show", &SoundSettings::Show)
        .method("Hide", &SoundSettings::Hide)
        .method("SetMusicVolume", &SoundSettings::SetMusicVolume)
        .method("SetEffectsVolume", &SoundSettings::SetEffectsVolume);
}

void SoundSettings::onEnable() {
    // Set without notifying, so that loading a stored value is not taken for a move of the slider.
    if (engine::UiSlider* s = musicSlider.get())
        s->setValueWithoutNotify(StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::MusicVolume));
    if (engine::UiSlider* s = effectsSlider.get())
        s->setValueWithoutNotify(StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::EffectsVolume));
}

namespace {
float volumeOf(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
}  // namespace

void SoundSettings::Show() { object().setActive(true); }
void SoundSettings::Hide() { object().setActive(false); }

void SoundSettings::SetMusicVolume(float volume) {
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::MusicVolume, volumeOf(volume));
}
void SoundSettings::SetEffectsVolume(float volume) {
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::EffectsVolume, volumeOf(volume));
}
