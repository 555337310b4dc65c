#pragma once
// The settings panel's two volume sliders. Opening the panel shows the stored volumes; moving a
// slider stores its value (0..1) under its own key, which the sound manager applies from the
// next frame while sound is switched on.
#include "engine/core/Registry.h"

namespace engine {
class UiSlider;
}

class SoundSettings : public engine::Component {
    WHEELIE_COMPONENT(SoundSettings)
public:
    engine::Ref<engine::UiSlider> musicSlider;
    engine::Ref<engine::UiSlider> effectsSlider;

    void onEnable() override;

    // The panel itself, shown and hidden by its buttons.
    void Show();
    void Hide();
    void SetMusicVolume(float volume);
    void SetEffectsVolume(float volume);

    static void reflect(engine::TypeBuilder<SoundSettings>& t);
};
