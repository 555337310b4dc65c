#pragma once
// The wallet behind a screen's coin and gem display. It shows the player's one coin balance
// (CoinBalance: "PlayerCoins", with "coinsValue" kept equal), so the ride shows what the menus
// show and every coin it shows can be spent. A credit is stored and saved whole at once; the
// display then counts up one step a frame. Small coin (gem) images fly to the bar through two
// tweens per image.
//
// Index: balances and credits; fly-to-the-bar; shop panel and rewards; alert.
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Types.h"
#include "engine/store/Store.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

#include <string>
#include <utility>
#include <vector>

class Coin : public engine::Component {
    WHEELIE_COMPONENT(Coin)
public:
    static engine::Ref<Coin> Instance;  // the registered wallet; a newer one destroys the older

    std::string icon;  // texture name; nothing reads it
    engine::Ref<engine::UiText> coinText;
    engine::Ref<engine::UiText> gemText;  // written only when the gem balance changes
    engine::Ref<engine::SceneObject> coinImage;
    engine::Ref<engine::SceneObject> animatedCoins;  // its children are the flying coin images
    engine::Ref<engine::SceneObject> animatedGems;
    engine::Ref<engine::SceneObject> coinBar;  // where the coin images fly
    engine::Ref<engine::SceneObject> gemBar;
    engine::Ref<engine::SceneObject> shopPanel;  // its first child is the body that scales in and out
    engine::Ref<engine::SceneObject> inviteBtn;
    engine::Ref<engine::SceneObject> facebookInviteBtn;
    engine::Ref<engine::SceneObject> downloadBtn;  // its parent goes away after the claim
    engine::Ref<engine::SceneObject> Onadpos;
    engine::Ref<engine::SceneObject> OffAdPos;  // the coins panel follows its height
    engine::Ref<engine::SceneObject> coinspanel;
    engine::Ref<engine::SceneObject> gemspanel;
    engine::Ref<engine::SceneObject> claimBtn;
    engine::Ref<engine::UiText> downloadAppName;
    engine::Ref<engine::UiImage> downloadAppIcon;
    engine::Ref<engine::UiText> alertText;    // shown by scale 1, hidden by scale 0
    std::vector<engine::Vec3> coinPositions;  // home of each coin image, by child index
    std::vector<engine::Vec3> gemPositions;   // home of each gem image, by child index

    // Stored balances; the setters save the store at once.
    int Coins() const;
    int Gems() const;
    static int removeAds(const engine::Store& store);
    static void setRemoveAds(engine::Store& store, int value);
    static int downloadOfferIdentifier(const engine::Store& store);
    static void setDownloadOfferIdentifier(engine::Store& store, int value);

    // Step size and count of a stepped credit: the remainder of the division is not credited.
    static std::pair<int, int> creditSteps(int amount);

    void onStart() override;
    void onUpdate() override;

    void AddCoins(int coins);
    // Coins earned in a ride: through the registered wallet (animated) when there is one,
    // straight into the balance otherwise.
    static void credit(engine::Runtime& rt, int coins);
    void DeductCoins(int coins);
    void AddGems(int gems);
    void DeductGems(int gems);
    void CoinsAnimation();
    void GemssAnimation();
    void MoveToCoinBar(engine::SceneObject* coin);
    void MoveToGemBar(engine::SceneObject* Gem);
    void ResetCoinPosition(engine::SceneObject* coin);
    void ResetGemPosition(engine::SceneObject* Gem);
    void OnCompleteMoveFrom(engine::SceneObject* coin);
    void OnCompleteMoveFromGem(engine::SceneObject* Gem);
    void GetCoinPositions();
    void HideCoins();
    void ShowCoins();
    void ShowShopPanel();
    void HideShopPanel();
    void claimReward();
    void InviteReward();
    void facebookInviteReward();
    void WatchAd() {}
    void RewardEarned(bool isdone);
    void OnCompletePurchase(int coins);

    static void reflect(engine::TypeBuilder<Coin>& t);

private:
    // The panel's tween, started afresh every frame: kept so the frame builds no map.
    engine::TweenArgs panelMove_{{"y", 0.0f}, {"time", 0.5f}, {"easetype", std::string("linear")}};
    bool panelMoving_ = true;  // a move of the panel may be under way
    // The flights of the coin and gem images, kept for the same reason: each flight sets only
    // the values that differ.
    engine::TweenArgs flyGrow_{{"scale", engine::Vec3{1, 1, 1}}, {"time", 0.2f}, {"delay", 0.0f}, {"islocal", true}};
    engine::TweenArgs flyGather_{{"position", engine::Vec3{0, 0, 0}},
                                 {"time", 0.3f},
                                 {"delay", 0.0f},
                                 {"islocal", true},
                                 {"easetype", std::string("linear")},
                                 {"oncomplete", std::string()},
                                 {"oncompletetarget", static_cast<engine::SceneObject*>(nullptr)},
                                 {"oncompleteparams", static_cast<engine::SceneObject*>(nullptr)}};
    engine::TweenArgs flyToBar_{{"position", engine::Vec3{0, 0, 0}},
                                {"time", 0.5f},
                                {"islocal", false},
                                {"easetype", std::string("linear")},
                                {"oncomplete", std::string()},
                                {"oncompletetarget", static_cast<engine::SceneObject*>(nullptr)},
                                {"oncompleteparams", static_cast<engine::SceneObject*>(nullptr)}};
    void setCoins(int value);
    void setGems(int value);
    void deactivePanel();
    void ShowAlert(const std::string& message);
    void HideAlert();
    engine::Routine UpdateCoinText(int coins, int from);
    engine::Routine UpdateGemsText(int gems, int from);
    void showCoins(int coins);
    int shownCoins_ = 0;      // the number coinText shows
    int creditsRunning_ = 0;  // stepped credits still counting up
    void flyAll(engine::SceneObject* parent, const char* onArrive);
    void flyToBar(engine::SceneObject* image, engine::SceneObject* bar, const char* onArrive);
    void sendHome(engine::SceneObject* image, const std::vector<engine::Vec3>& homes);
    void shrinkThenSendBack(engine::SceneObject* image, const std::string& sendBack);
    // Whether a timed invite button shows: its last claim lies a day or more back. A stored
    // time that does not parse counts as absent; one in the future is taken as now.
    bool inviteDue(const char* key);
};
