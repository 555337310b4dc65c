/*
 * Keeps the menu's panels in step with the store: the button handlers write coins, ownership and
 * choices there, and onUpdate rereads them every frame and redraws the garage. Three bike numbers
 * must be kept apart: Bikeindex is the bike on show, the stored biker is the one chosen, and
 * GameConstant's Bikeselection is the one a ride gets. levelSelection and SceneLoad both set
 * Bikeselection and the Level flag before they leave the menu.
 */
#include "Scripts/MainMenu.h"

#include "Scripts/Bikeinfo.h"
#include "Scripts/CoinBalance.h"
#include "Scripts/GameConstant.h"
#include "Scripts/LoadingRoutine.h"
#include "Scripts/MenuAds.h"
#include "Scripts/SoundManager.h"
#include "Scripts/StoredKeys.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/math/Numbers.h"
#include "engine/store/Store.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"

#include <charconv>
#include <string>

engine::Ref<MainMenu> MainMenu::instance;

void MainMenu::reflect(engine::TypeBuilder<MainMenu>& t) {
    t.field("bikeinfo", &MainMenu::bikeinfo)
        .field("BikeSelection", &MainMenu::BikeSelection)
        .field("Bikeindex", &MainMenu::Bikeindex)
        .field("Garage", &MainMenu::Garage)
        .field("Mainmenu", &MainMenu::Mainmenu)
        .field("SoundOn", &MainMenu::SoundOn)
        .field("SoundOff", &MainMenu::SoundOff)
        .field("coinsM", &MainMenu::coinsM)
        .field("coinsG", &MainMenu::coinsG)
        .field("coinsS", &MainMenu::coinsS)
        .field("Topspeed", &MainMenu::Topspeed)
        .field("Acceleration", &MainMenu::Acceleration)
        .field("Handling", &MainMenu::Handling)
        .field("Break", &MainMenu::Break)
        .field("Playbtn", &MainMenu::Playbtn)
        .field("Purchasebtn", &MainMenu::Purchasebtn)
        .field("Price", &MainMenu::Price)
        .field("Purchase_panel", &MainMenu::Purchase_panel)
        .field("GameQuit_panel", &MainMenu::GameQuit_panel)
        .field("loadingScreen", &MainMenu::loadingScreen)
        .field("Loading", &MainMenu::Loading)
        .field("CoinsPanel", &MainMenu::CoinsPanel)
        .field("CoinsPanel1", &MainMenu::CoinsPanel1)
        .field("Selecetd", &MainMenu::Selecetd)
        .field("Sound_bg", &MainMenu::Sound_bg)
        .method("BikePreview", &MainMenu::BikePreview)
        .method("leftArrowCalled", &MainMenu::leftArrowCalled)
        .method("RightArrowCalled", &MainMenu::RightArrowCalled)
        .method("Main_tO_Garage", &MainMenu::Main_tO_Garage)
        .method("Garage_to_main", &MainMenu::Garage_to_main)
        .method("Purchasebike", &MainMenu::Purchasebike)
        .method("PurchasePanel", &MainMenu::PurchasePanel)
        .method("Purchase_No_btn", &MainMenu::Purchase_No_btn)
        .method("MainMenuReload", &MainMenu::MainMenuReload)
        .method("CoinsReward_panel", &MainMenu::CoinsReward_panel)
        .method("No_CoinsRequired", &MainMenu::No_CoinsRequired)
        .method("CoinsReward_panel1", &MainMenu::CoinsReward_panel1)
        .method("No_CoinsRequired1", &MainMenu::No_CoinsRequired1)
        .method("GetReward1", &MainMenu::GetReward1)
        .method("GiveReward", &MainMenu::GiveReward)
        .method("Settingpanel", &MainMenu::Settingpanel)
        .method("Setting_to_main", &MainMenu::Setting_to_main)
        .method("Soundon", &MainMenu::Soundon)
        .method("SoundOFF", &MainMenu::SoundOFF)
        .method("Qiutgame_panel", &MainMenu::Qiutgame_panel)
        .method("NoGamequit", &MainMenu::NoGamequit)
        .method("GameQuitYes", &MainMenu::GameQuitYes)
        .method("levelSelection", &MainMenu::levelSelection)
        .method("SceneLoad", &MainMenu::SceneLoad);
}

namespace {
void setActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (engine::SceneObject* p = o.get()) p->setActive(active);
}
// Switches the whole object the component sits on, where setEnabled, used for the price, switches
// the text component alone.
template <class C>
void setShown(const engine::Ref<C>& c, bool shown) {
    if (C* p = c.get()) p->object().setActive(shown);
}
void cue(AudioClp clp) {
    if (SoundManager* s = SoundManager::instance.get()) s->PlayAudioClip(clp);
}
}  // namespace

void MainMenu::onCreate() {
    // The check against this keeps the menu from destroying itself if it is already the registered
    // one.
    if (MainMenu* older = instance.get(); older && older != this) destroy(*older);
    instance = this;
    // Done at creation, so the defaults are stored before onStart reads the sound switch and the
    // coins.
    StoredKeys::firstRunInitialisation(runtime().system<engine::Store>());
}

void MainMenu::onStart() {
    runtime().time().timeScale = 1;  // the menus run at full speed, whatever the ride left
    // Started even when the sound is off: the pause below holds it, and Soundon then only has to
    // lift that pause. Music already playing is not started over.
    if (engine::AudioSource* music = Sound_bg.get(); music && !music->isPlaying()) music->play();
    const int sound = StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::Sound);
    const bool off = sound == 1;
    runtime().system<engine::AudioSystem>().setPaused(off);
    setActive(SoundOn, !off);
    setActive(SoundOff, off);
    log().info("Sound" + std::to_string(sound));
    showCoins(StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::PlayerCoins));
    // Level mode stays 0 unless LevelSelect::Levelindexer sets it to 1, so a ride started straight
    // from this menu is not a level ride.
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::Levelmode, 0);
}

void MainMenu::onUpdate() {
    // Because this runs every frame, the garage buttons that a handler shows or hides last only
    // until the next update, which derives them again from the store. A lasting change has to be
    // written to the store.
    BikePreview(Bikeindex);
    const int coins = StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::PlayerCoins);
    showCoins(coins);
    log().info("playerCoins" + std::to_string(coins));
}

void MainMenu::showCoins(int coins) {
    const std::string text = std::to_string(coins);
    // The list holds pointers to the three Refs, and a display the scene leaves unset is skipped.
    for (const auto* display : {&coinsM, &coinsG, &coinsS})
        if (engine::UiText* t = display->get()) t->text = text;
}

// The chosen bike when it is owned; an unowned choice (an edited file, a lost purchase) rides
// bike 0, here and in every ride started from the menu.
int MainMenu::riddenBike(const engine::Store& s) {
    const int chosen = StoredKeys::read(s, StoredKeys::biker);
    return StoredKeys::isBikeOwned(s, chosen) ? chosen : 0;
}

void MainMenu::BikePreview(int index) {
    engine::Store& s = runtime().system<engine::Store>();
    const int chosen = StoredKeys::read(s, StoredKeys::biker);
    // Set before the early return, so the ride's bike is settled even in a scene without preview
    // models.
    GameConstant::of(*this).Bikeselection = riddenBike(s);
    // With no models the upper bound below would be -1, under the lower bound 0, which clamp does
    // not allow.
    if (bikeCount() == 0) return;
    // A scene value or a call outside the garage's range shows the nearest bike.
    Bikeindex = std::clamp(index, 0, bikeCount() - 1);
    // Every model goes off before one goes on, so the one shown before needs no remembering.
    for (auto& model : BikeSelection) setActive(model, false);
    setActive(BikeSelection[static_cast<size_t>(Bikeindex)], true);

    const bool owned = StoredKeys::isBikeOwned(s, Bikeindex);
    // Compared with the stored choice, not with the bike a ride would get: a chosen bike that is
    // not owned still shows the purchase button.
    const bool isChosen = Bikeindex == chosen;
    // At most one of the three shows: Purchasebtn for a bike not owned, Playbtn for one owned but
    // not chosen, Selecetd for the chosen one. The price is visible only along with Purchasebtn.
    setShown(Selecetd, owned && isChosen);
    setShown(Playbtn, owned && !isChosen);
    setShown(Purchasebtn, !owned);
    if (engine::UiText* p = Price.get()) p->setEnabled(!owned);
    if (owned && isChosen) GameConstant::of(*this).Bikeselection = chosen;
    bikeInfodetail();
}

void MainMenu::bikeInfodetail() {
    // bikeinfo is a list of its own and may be shorter than BikeSelection, which is what Bikeindex
    // was clamped to.
    if (Bikeindex < 0 || Bikeindex >= static_cast<int>(bikeinfo.size())) return;
    engine::SceneObject* o = bikeinfo[static_cast<size_t>(Bikeindex)].get();
    const Bikeinfo* b = o ? o->getComponent<Bikeinfo>() : nullptr;
    if (!b) return;
    const std::pair<const engine::Ref<engine::UiImage>*, float> bars[] = {
        {&Topspeed, b->Topspeed}, {&Acceleration, b->Acceleration}, {&Handling, b->Handling}, {&Break, b->Break}};
    for (const auto& [bar, fill] : bars)
        if (engine::UiImage* i = bar->get()) i->setFillAmount(fill);
    // Purchasebike parses this very text, so a currency sign or a thousands separator added here
    // would stop every purchase.
    if (engine::UiText* p = Price.get()) p->text = engine::formatGeneral(b->price);
}

void MainMenu::leftArrowCalled() {
    // The arrows stop at either end without wrapping, and the sound plays only when the bike
    // really changes.
    if (Bikeindex > 0) {
        --Bikeindex;
        cue(AudioClp::CarChange);
    }
    BikePreview(Bikeindex);
}

void MainMenu::RightArrowCalled() {
    if (Bikeindex < bikeCount() - 1) {
        ++Bikeindex;
        cue(AudioClp::CarChange);
    }
    BikePreview(Bikeindex);
}

void MainMenu::Main_tO_Garage() {
    setActive(Garage, true);
    setActive(Mainmenu, false);
    // Tells GiveReward to return to the garage and not to the main panel; Garage_to_main sets it
    // back to 0.
    reward_ = 1;
}

void MainMenu::Garage_to_main() {
    setActive(Mainmenu, true);
    setActive(Garage, false);
    reward_ = 0;
}

void MainMenu::Purchasebike() {
    engine::Store& s = runtime().system<engine::Store>();
    // The price is read back from its text, as shown; a text that is no whole number buys nothing.
    int price = 0;
    // A missing price text reads as empty, which from_chars rejects, so nothing is bought.
    const std::string text = Price ? Price->text : std::string();
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), price);
    // The parse must use up the whole text: "1500" passes, while "1500.5" stops at the dot and is
    // refused. A number too large for int comes back as an error in ec.
    if (ec != std::errc() || end != text.data() + text.size() || price < 0) {
        log().error("Purchasebike: the price text \"" + text + "\" is not a whole number of coins; nothing bought");
        return;
    }
    const int coins = StoredKeys::read(s, StoredKeys::PlayerCoins);
    // Having exactly the price is enough: 500 coins buy a bike for 500 and leave 0. With fewer,
    // the purchase panel takes the garage's place and the store is left as it was.
    if (coins < price) {
        setShown(Selecetd, false);
        setActive(Purchase_panel, true);
        setShown(Playbtn, false);
        setShown(Purchasebtn, true);
        setActive(Garage, false);
        if (engine::UiText* p = Price.get()) p->setEnabled(true);
        cue(AudioClp::NoMoney);
        return;
    }
    CoinBalance::set(s, coins - price);
    // Ownership is stored for the bike on show, but biker is not touched: buying does not choose.
    // Playbtn therefore appears, and MainMenuReload is what stores the choice.
    s.setInt(StoredKeys::bikeOwned(Bikeindex), 1);
    setShown(Playbtn, true);
    setShown(Purchasebtn, false);
    if (engine::UiText* p = Price.get()) p->setEnabled(false);
    cue(AudioClp::Purchased);
}

void MainMenu::PurchasePanel() {
    setActive(Purchase_panel, true);
    setActive(Garage, false);
}

void MainMenu::Purchase_No_btn() {
    setActive(Garage, true);
    setActive(Purchase_panel, false);
}

// Makes the bike on show the chosen one. The stored biker is what lasts; the two button changes
// only bring forward what BikePreview derives from it on the next update.
void MainMenu::MainMenuReload() {
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::biker, Bikeindex);
    log().info("MainMenuReload: bike chosen");
    setShown(Selecetd, true);
    setShown(Playbtn, false);
    GameConstant::of(*this).Bikeselection = Bikeindex;
    runtime().system<engine::Store>().setInt(StoredKeys::bikeOwned(Bikeindex), 1);
}

void MainMenu::CoinsReward_panel() {
    setActive(CoinsPanel, true);
    setActive(Mainmenu, false);
}

void MainMenu::No_CoinsRequired() {
    setActive(Mainmenu, true);
    setActive(CoinsPanel, false);
}

// The garage has a coin panel of its own, apart from the main menu's CoinsPanel, so that closing
// either one leads back to the screen it was opened from.
void MainMenu::CoinsReward_panel1() {
    setActive(CoinsPanel1, true);
    setActive(Garage, false);
}

void MainMenu::No_CoinsRequired1() {
    setActive(Garage, true);
    setActive(CoinsPanel1, false);
}

void MainMenu::GetReward1() {
    // Without a video to show, nothing is paid and the panel stays open.
    if (!MenuAds::rewardedVideoAvailable(runtime())) return;
    MenuAds::showRewardedVideo(runtime());
    GiveReward();
}

void MainMenu::GiveReward() {
    engine::Store& s = runtime().system<engine::Store>();
    showCoins(CoinBalance::add(s, kRewardCoins));
    // reward_ says which screen the offer was opened from. On the garage side the purchase panel
    // closes too, since a player short of coins may have come from there.
    if (reward_ == 1) {
        setActive(Garage, true);
        setActive(CoinsPanel1, false);
        setActive(Purchase_panel, false);
    } else {
        setActive(Mainmenu, true);
        setActive(CoinsPanel, false);
    }
    cue(AudioClp::Coin);
}

// Only the main panel is switched here and in Setting_to_main; this component holds no reference
// to a settings panel.
void MainMenu::Settingpanel() { setActive(Mainmenu, false); }

void MainMenu::Setting_to_main() { setActive(Mainmenu, true); }

// Changes the running audio, the two indicator objects and the stored value together. The 0
// written here, or the 1 in SoundOFF, is what both menus read at their next start.
void MainMenu::Soundon() {
    runtime().system<engine::AudioSystem>().setPaused(false);
    setActive(SoundOn, true);
    setActive(SoundOff, false);
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::Sound, 0);
}

void MainMenu::SoundOFF() {
    runtime().system<engine::AudioSystem>().setPaused(true);
    setActive(SoundOn, false);
    setActive(SoundOff, true);
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::Sound, 1);
    log().info("Sound" + std::to_string(StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::Sound)));
}

void MainMenu::Qiutgame_panel() {
    setActive(GameQuit_panel, true);
    setActive(Mainmenu, false);
    MenuAds::interstitialStep(runtime());
}

void MainMenu::NoGamequit() {
    setActive(Mainmenu, true);
    setActive(GameQuit_panel, false);
}

void MainMenu::GameQuitYes() { runtime().quit(); }

void MainMenu::levelSelection() {
    // Worked out afresh from the store, so a bike merely looked at in the garage is not the one
    // ridden.
    GameConstant::of(*this).Bikeselection = riddenBike(runtime().system<engine::Store>());
    GameConstant::of(*this).Level = true;
    runtime().loadScene("LevelSelection");
}

void MainMenu::SceneLoad() {
    MenuAds::interstitialStep(runtime());
    GameConstant::of(*this).Bikeselection = riddenBike(runtime().system<engine::Store>());
    // Sets the flag that levelSelection turns on back to false, before the routine starts loading
    // the ride.
    GameConstant::of(*this).Level = false;
    startRoutine(LaodingScene());
}

// A plain function, not a coroutine: the log line is written as soon as it is called, and the
// shared routine is handed back for startRoutine to run.
engine::Routine MainMenu::LaodingScene() {
    log().info("gameConstant" + std::to_string(GameConstant::of(*this).Bikeselection));
    return loadRideBehindLoadingScreen(*this, loadingScreen, Loading);
}
