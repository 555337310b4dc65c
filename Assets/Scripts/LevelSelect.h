#pragma once
// The level selection screen: one button per level, interactable up to the highest unlocked
// level; choosing one stores level mode, remembers the level and loads the ride behind the
// loading screen. Also a coin offer that pays at once.
#include "engine/core/Registry.h"

#include <vector>

namespace engine {
class Store;
class UiSlider;
class UiText;
}  // namespace engine

class LevelSelect : public engine::Component {
    WHEELIE_COMPONENT(LevelSelect)
public:
    std::vector<engine::Ref<engine::SceneObject>> buttons;  // by level index, each with a UiButton
    int selectLevel = 0;                                    // highest unlocked level, read at start
    engine::Ref<engine::UiText> coinsM;
    engine::Ref<engine::SceneObject> loadingScreen;
    engine::Ref<engine::UiSlider> Loading;
    engine::Ref<engine::SceneObject> Coinspanel;
    engine::Ref<engine::SceneObject> levelSelection;

    void onStart() override;

    void LevelPreview();
    void Levelindexer(int i);
    engine::Routine LaodingScene();
    void Back_btn();
    void Coins_Panel();
    void NoCoinRequired();
    void CoinsReward();

    // Stored "UnlockLevel", held to 0..levels.
    static int unlockedLevel(const engine::Store& store, int levels);

    static void reflect(engine::TypeBuilder<LevelSelect>& t);
};
