/*
 * Drives one looping music source and one cue source. Each frame it compares the scene name with
 * the last one seen to choose the loop, then turns new presses on buttons into click cues, then
 * copies the stored volumes onto both sources. Cue requests made by enum or by number meet in one
 * switch, which puts the clip on the shared effects source and plays it. The registered instance
 * is settled at creation, and clicks are routed through it.
 */
#include "Scripts/SoundManager.h"

#include "Scripts/StoredKeys.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSystem.h"

engine::Ref<SoundManager> SoundManager::instance;

void SoundManager::reflect(engine::TypeBuilder<SoundManager>& t) {
    t.field("bg", &SoundManager::bg)
        .field("effects", &SoundManager::effects)
        .field("mainMenu", &SoundManager::mainMenu)
        .field("gamePlay", &SoundManager::gamePlay)
        .field("levelComplete", &SoundManager::levelComplete)
        .field("levelFail", &SoundManager::levelFail)
        .field("buttonClick", &SoundManager::buttonClick)
        .field("purchased", &SoundManager::purchased)
        .field("coin", &SoundManager::coin)
        .field("noMoney", &SoundManager::noMoney)
        .field("bikeChange", &SoundManager::bikeChange)
        .method("PlayAudioClip", &SoundManager::playAudioClipByValue)
        .method("Play_BG", &SoundManager::playBgByValue)
        .method("SetSound", &SoundManager::SetSound)
        .method("SetMusic", &SoundManager::SetMusic)
        .method("ButtonClick", &SoundManager::ButtonClick);
}

void SoundManager::onCreate() {
    if (SoundManager* registered = instance.get(); registered && registered != this) {
        // The copy of a scene loaded again: it goes with its sources before any of them plays.
        object().setActive(false);
        destroy(object());
        return;
    }
    // Reached when no other manager is registered; the early return above keeps a duplicate from
    // replacing the registered one.
    instance = this;
    object().keepAcrossScenes = true;
}

void SoundManager::onStart() { PlayAudioClip(AudioClp::ButtonClick); }

void SoundManager::onUpdate() {
    followScene();
    clickOnButtonPress();
    SetSound();
    SetMusic();
}

// An absent switch reads as 0, so sound is on before anything has been stored.
bool SoundManager::soundOn(const engine::Store& store) { return StoredKeys::read(store, StoredKeys::Sound) != 1; }

float SoundManager::effectsVolume(const engine::Store& store) {
    return soundOn(store) ? StoredKeys::read(store, StoredKeys::EffectsVolume) : 0.0f;
}

float SoundManager::musicVolume(const engine::Store& store) {
    return soundOn(store) ? StoredKeys::read(store, StoredKeys::MusicVolume) : 0.0f;
}

void SoundManager::SetSound() {
    if (engine::AudioSource* s = effects.get()) s->setVolume(effectsVolume(runtime().system<engine::Store>()));
}

void SoundManager::SetMusic() {
    if (engine::AudioSource* s = bg.get()) s->setVolume(musicVolume(runtime().system<engine::Store>()));
}

void SoundManager::playCue(const engine::AudioClipRef& clip) {
    engine::AudioSource* s = effects.get();
    if (!s) return;
    // The clip stays on the source after it has played, which is what CheckPoint and Parked rely
    // on to repeat the last cue.
    s->clip = clip;
    s->play();
}

void SoundManager::PlayAudioClip(AudioClp clp) {
    switch (clp) {
    case AudioClp::LevelComplete: playCue(levelComplete); break;
    case AudioClp::LevelFail: playCue(levelFail); break;
    case AudioClp::ButtonClick: playCue(buttonClick); break;
    case AudioClp::Purchased: playCue(purchased); break;
    case AudioClp::Coin: playCue(coin); break;
    case AudioClp::NoMoney: playCue(noMoney); break;
    case AudioClp::CarChange: playCue(bikeChange); break;
    case AudioClp::CheckPoint:
    case AudioClp::Parked:
        // Sounds again whatever cue the source holds.
        if (engine::AudioSource* s = effects.get()) s->play();
        break;
    default: break;  // music cues, LetsGo and unknown values play nothing
    }
}

void SoundManager::Play_BG(AudioClp cpl) {
    engine::AudioSource* s = bg.get();
    if (!s) return;
    // A cue other than the two loops returns before play, so the current music is neither changed
    // nor restarted.
    if (cpl == AudioClp::GamePlay)
        s->clip = gamePlay;
    else if (cpl == AudioClp::MainMenu)
        s->clip = mainMenu;
    else
        return;
    s->play();
}

void SoundManager::ButtonClick() {
    if (SoundManager* registered = instance.get()) registered->PlayAudioClip(AudioClp::ButtonClick);
}

void SoundManager::followScene() {
    const std::string& scene = runtime().sceneName();
    // Without this return the stopped-source test below would run every frame, not just on a
    // change of scene name.
    if (scene == musicScene_) return;
    // Both flags are worked out before musicScene_ is overwritten, since wasRide needs the old
    // name.
    const bool wasRide = musicScene_ == "GamePlay", isRide = scene == "GamePlay";
    const bool first = musicScene_.empty();
    musicScene_ = scene;
    engine::AudioSource* s = bg.get();
    if (!s) return;
    // Between two menu scenes both flags are false, so a playing loop runs on; from a menu to
    // "GamePlay" they differ and the ride's loop starts. The first scene needs its own test,
    // because an empty old name looks like a menu.
    if (first || wasRide != isRide || !s->isPlaying()) Play_BG(isRide ? AudioClp::GamePlay : AudioClp::MainMenu);
}

void SoundManager::clickOnButtonPress() {
    engine::Input& in = runtime().system<engine::Input>();
    std::vector<engine::Vec2> presses;
    if (in.getMouseButtonDown(0)) presses.push_back(in.mousePosition());
    // Only touches that began this frame count, so a held finger clicks once.
    for (const engine::Touch& t : in.touches())
        if (t.phase == engine::Touch::Phase::Began) presses.push_back(t.position);
    for (engine::Vec2 p : presses) {
        // The hit may be a label or icon inside a button, so the walk climbs the parents to the
        // nearest button. It stops there even if that button is not interactable, so a disabled
        // button stays silent and an outer one does not answer for it.
        for (engine::SceneObject* o = runtime().system<engine::UiSystem>().raycast(p); o; o = o->transform().parent()) {
            if (auto* button = o->getComponent<engine::UiButton>()) {
                if (button->canInteract()) ButtonClick();
                break;
            }
        }
    }
}
