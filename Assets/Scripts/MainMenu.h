#pragma once
// The main menu scene's component: first-run defaults, the coin displays, the sound switch, the
// garage (preview, statistics, price, buy, choose), the coin offers (one for a rewarded ad), the
// quit confirmation, and the two ways into a ride: level selection, or a free ride straight
// away behind the loading screen. What it decides goes to the store and to GameConstant.
#include "engine/core/Registry.h"

#include <vector>

namespace engine {
class AudioSource;
class Store;
class UiButton;
class UiImage;
class UiSlider;
class UiText;
}  // namespace engine

class MainMenu : public engine::Component {
    WHEELIE_COMPONENT(MainMenu)
public:
    // The registered main menu; a newer one destroys the older.
    static engine::Ref<MainMenu> instance;

    std::vector<engine::Ref<engine::SceneObject>> bikeinfo;       // by bike: the object with its Bikeinfo
    std::vector<engine::Ref<engine::SceneObject>> BikeSelection;  // by bike: its preview model
    int Bikeindex = 0;                                            // the bike shown in the garage
    engine::Ref<engine::SceneObject> Garage;
    engine::Ref<engine::SceneObject> Mainmenu;
    engine::Ref<engine::SceneObject> SoundOn;
    engine::Ref<engine::SceneObject> SoundOff;
    engine::Ref<engine::UiText> coinsM;
    engine::Ref<engine::UiText> coinsG;
    engine::Ref<engine::UiText> coinsS;
    engine::Ref<engine::UiImage> Topspeed;
    engine::Ref<engine::UiImage> Acceleration;
    engine::Ref<engine::UiImage> Handling;
    engine::Ref<engine::UiImage> Break;
    engine::Ref<engine::UiButton> Playbtn;
    engine::Ref<engine::UiButton> Purchasebtn;
    engine::Ref<engine::UiText> Price;
    engine::Ref<engine::SceneObject> Purchase_panel;
    engine::Ref<engine::SceneObject> GameQuit_panel;
    engine::Ref<engine::SceneObject> loadingScreen;
    engine::Ref<engine::UiSlider> Loading;
    engine::Ref<engine::SceneObject> CoinsPanel;
    engine::Ref<engine::SceneObject> CoinsPanel1;
    engine::Ref<engine::UiButton> Selecetd;
    engine::Ref<engine::AudioSource> Sound_bg;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void BikePreview(int index);
    void bikeInfodetail();
    void leftArrowCalled();
    void RightArrowCalled();
    void Main_tO_Garage();
    void Garage_to_main();
    void Purchasebike();
    void PurchasePanel();
    void Purchase_No_btn();
    void MainMenuReload();
    void CoinsReward_panel();
    void No_CoinsRequired();
    void CoinsReward_panel1();
    void No_CoinsRequired1();
    void GetReward1();
    void GiveReward();
    void Settingpanel();
    void Setting_to_main();
    void Soundon();
    void SoundOFF();
    void Qiutgame_panel();
    void NoGamequit();
    void GameQuitYes();
    void levelSelection();
    void SceneLoad();
    engine::Routine LaodingScene();

    static constexpr int kRewardCoins = 500;
    static int riddenBike(const engine::Store& store);

    static void reflect(engine::TypeBuilder<MainMenu>& t);

private:
    void showCoins(int coins);
    int bikeCount() const { return static_cast<int>(BikeSelection.size()); }

    int reward_ = 0;  // 1 while the garage is open: the coin reward returns there
};
