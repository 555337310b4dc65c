/*
 * Opens the level buttons up to the stored progress and starts a level ride from the one clicked.
 * onStart reads the store into selectLevel, and LevelPreview derives each button's state from it.
 * Levelindexer records the choice in the store and in GameConstant, then starts the loading
 * routine.
 */
#include "Scripts/LevelSelect.h"

#include "Scripts/CoinBalance.h"
#include "Scripts/GameConstant.h"
#include "Scripts/LoadingRoutine.h"
#include "Scripts/MenuAds.h"
#include "Scripts/SoundManager.h"
#include "Scripts/StoredKeys.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"

#include <algorithm>
#include <string>

void LevelSelect::reflect(engine::TypeBuilder<LevelSelect>& t) {
    t.field("buttons", &LevelSelect::buttons)
        .field("selectLevel", &LevelSelect::selectLevel)
        .field("coinsM", &LevelSelect::coinsM)
        .field("loadingScreen", &LevelSelect::loadingScreen)
        .field("Loading", &LevelSelect::Loading)
        .field("Coinspanel", &LevelSelect::Coinspanel)
        .field("levelSelection", &LevelSelect::levelSelection)
        .method("LevelPreview", &LevelSelect::LevelPreview)
        .method("Levelindexer", &LevelSelect::Levelindexer)
        .method("Back_btn", &LevelSelect::Back_btn)
        .method("Coins_Panel", &LevelSelect::Coins_Panel)
        .method("NoCoinRequired", &LevelSelect::NoCoinRequired)
        .method("CoinsReward", &LevelSelect::CoinsReward);
}

void LevelSelect::onStart() {
    runtime().time().timeScale = 1;
    // A stored 1 means sound off; any other value leaves the audio running.
    runtime().system<engine::AudioSystem>().setPaused(
        StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::Sound) == 1);
    // Must come before LevelPreview, which compares every button's index with selectLevel.
    selectLevel = unlockedLevel(runtime().system<engine::Store>(), static_cast<int>(buttons.size()));
    if (engine::UiText* t = coinsM.get())
        t->text = std::to_string(StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::PlayerCoins));
    LevelPreview();
}

// An edited or damaged value reads as the nearest that means something: none below level 0,
// none above every level open.
int LevelSelect::unlockedLevel(const engine::Store& store, int levels) {
    // With 10 levels a stored 12 reads as 10 and -3 as 0. The result may be one past the last
    // index, which simply opens every button. A negative count is raised to 0 because clamp needs
    // its lower bound no higher than its upper.
    return std::clamp(StoredKeys::read(store, StoredKeys::UnlockLevel), 0, std::max(levels, 0));
}

void LevelSelect::LevelPreview() {
    for (size_t i = 0; i < buttons.size(); ++i) {
        log().info(std::to_string(selectLevel));
        engine::SceneObject* o = buttons[i].get();
        // The comparison includes selectLevel itself: 0 opens the first button alone, 2 opens
        // buttons 0 to 2. Empty slots are passed over.
        if (auto* b = o ? o->getComponent<engine::UiButton>() : nullptr)
            b->interactable = static_cast<int>(i) <= selectLevel;
    }
}

// Mode and level are recorded before the load starts, so they are in place when the ride scene
// arrives. The 1 written here stays until MainMenu::onStart puts the mode back to 0.
void LevelSelect::Levelindexer(int i) {
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::Levelmode, 1);
    GameConstant::of(*this).LevelSelection = i;
    MenuAds::interstitialStep(runtime());
    startRoutine(LaodingScene());
}

// Not a coroutine itself: it hands back the shared routine, which startRoutine then runs.
engine::Routine LevelSelect::LaodingScene() { return loadRideBehindLoadingScreen(*this, loadingScreen, Loading); }

void LevelSelect::Back_btn() { runtime().loadScene("MainMenu"); }

void LevelSelect::Coins_Panel() {
    if (engine::SceneObject* p = Coinspanel.get()) p->setActive(true);
    if (engine::SceneObject* l = levelSelection.get()) l->setActive(false);
}

void LevelSelect::NoCoinRequired() {
    if (engine::SceneObject* l = levelSelection.get()) l->setActive(true);
    if (engine::SceneObject* p = Coinspanel.get()) p->setActive(false);
}

void LevelSelect::CoinsReward() {
    const int coins = CoinBalance::add(runtime().system<engine::Store>(), 500);
    // Written from the balance that add() returns, since nothing here refreshes the coin text
    // after onStart.
    if (engine::UiText* t = coinsM.get()) t->text = std::to_string(coins);
    if (engine::SceneObject* p = Coinspanel.get()) p->setActive(false);
    if (engine::SceneObject* l = levelSelection.get()) l->setActive(true);
    if (SoundManager* s = SoundManager::instance.get()) s->PlayAudioClip(AudioClp::Coin);
}
