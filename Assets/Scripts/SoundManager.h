#pragma once
// The one sound manager of the run: it outlives scene loads, plays the short cues on its effects
// source and the music on its background source, and every frame sets both volumes from the
// settings. With sound switched on ("Sound" is not 1) the music plays at "MusicVolume" and the cues
// at "EffectsVolume" (the settings panel's two sliders, 1 when never set); with sound off both
// are silent. The menus' global audio pause comes on top of that.
//
// The music follows the scene: the ride's loop in "GamePlay", the menu loop everywhere else; a
// scene change that keeps the same loop lets it run on. Any press on an interactable button
// sounds the click cue, so every scene's buttons click without each being wired to this
// object (a scene loaded again drops its own copy of the manager).
#include "engine/audio/AudioClip.h"
#include "engine/core/Registry.h"

#include <string>

namespace engine {
class AudioSource;
class Store;
}  // namespace engine

enum class AudioClp {
    MainMenu = 0,
    GamePlay = 1,
    LevelComplete = 2,
    LevelFail = 3,
    ButtonClick = 4,
    Purchased = 5,
    LetsGo = 6,
    CheckPoint = 7,
    Coin = 8,
    Parked = 9,
    NoMoney = 10,
    CarChange = 11,
};

class SoundManager : public engine::Component {
    WHEELIE_COMPONENT(SoundManager)
public:
    // The registered manager; the first one stays, later ones remove themselves.
    static engine::Ref<SoundManager> instance;

    engine::Ref<engine::AudioSource> bg;       // background music
    engine::Ref<engine::AudioSource> effects;  // every cue, one at a time
    engine::AudioClipRef mainMenu;
    engine::AudioClipRef gamePlay;
    engine::AudioClipRef levelComplete;
    engine::AudioClipRef levelFail;
    engine::AudioClipRef buttonClick;
    engine::AudioClipRef purchased;
    engine::AudioClipRef coin;
    engine::AudioClipRef noMoney;
    engine::AudioClipRef bikeChange;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void PlayAudioClip(AudioClp clp);
    void Play_BG(AudioClp cpl);
    void SetSound();
    void SetMusic();
    // For buttons: the click cue on the registered manager, whichever one the button names.
    void ButtonClick();

    // Sound is on unless the switch reads exactly 1.
    static bool soundOn(const engine::Store& store);
    // The volumes the two sources get this frame.
    static float effectsVolume(const engine::Store& store);
    static float musicVolume(const engine::Store& store);

    static void reflect(engine::TypeBuilder<SoundManager>& t);

private:
    // Buttons and scripts pass the cue as its number.
    void playAudioClipByValue(int clp) { PlayAudioClip(static_cast<AudioClp>(clp)); }
    void playBgByValue(int clp) { Play_BG(static_cast<AudioClp>(clp)); }
    void playCue(const engine::AudioClipRef& clip);
    void followScene();
    void clickOnButtonPress();

    std::string musicScene_;  // the scene whose loop was last chosen
};
