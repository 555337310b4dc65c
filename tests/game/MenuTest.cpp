// The main menu and garage, the level selection and the loading screen, driven as a player
// would: pointer clicks on the scene's buttons, with the store read back afterwards.
#include "GameFixture.h"
#include "Scripts/GameConstant.h"
#include "Scripts/LevelSelect.h"
#include "Scripts/MainMenu.h"
#include "Scripts/MenuKeys.h"
#include "Scripts/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "scenarios/RunHelpers.h"

#include <climits>

namespace {

// Runs the menu, garage, settings, level selection and ride scenes in a runtime, then checks what
// the screen, the store and the scripts hold. open builds a new runtime, stores the wanted
// progress and then loads the scene, so the scripts start from that progress; references taken
// before another open are stale after it. Input takes effect as frames run: click and tap run
// their own, while tests that set input or click through the UI system directly must run them
// before checking. Results are read back through shown, textOf, stored and entries.
struct MenuFixture : GameFixture {
    void open(const std::string& scene, std::initializer_list<std::pair<const char*, int>> stored = {}) {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        // The values go in before the scene loads, since scripts may read the store as they start.
        // Keys not listed stay absent, which several tests rely on through hasKey.
        for (const auto& [k, v] : stored) rt->system<engine::Store>().setInt(k, v);
        rt->loadSceneNow(scene);
        frames(2);
    }
    // A scripted pointer click on the named UI object (down in one frame, up in the next).
    void click(const std::string& path) {
        engine::SceneObject* o = rt->findPath(path);
        // A failed ASSERT returns from this helper alone, so the test goes on after a click that
        // could not be made. Its later checks may then fail as a consequence; the first message
        // names the path to look at.
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
        rt->system<engine::UiSystem>().click(*o);
        // Two frames carry the press and the release, and the third gives the scripts time to
        // react before the caller looks.
        frames(3);
    }
    // A key held for one frame and let go in the next.
    void tap(const char* key) {
        in().setKey(key, true);
        frames(1);
        in().setKey(key, false);
        frames(1);
    }
    // An object that does not exist counts as not shown. A renamed path therefore still satisfies
    // a check for false, so it helps to check the same path for true elsewhere. textOf is
    // stricter: it needs both the object and its text component to exist.
    bool shown(const std::string& path) {
        engine::SceneObject* o = rt->findPath(path);
        return o && o->activeInHierarchy();
    }
    std::string textOf(const std::string& path) { return rt->findPath(path)->getComponent<engine::UiText>()->text; }
    // The unlikely default keeps a missing key apart from a stored 0: a test expecting "Sound" to
    // be 0 gets -999 and fails if the key was never written.
    int stored(const char* key, int def = -999) { return rt->system<engine::Store>().getInt(key, def); }
    std::vector<std::pair<std::string, engine::StoreValue>> entries() { return rt->system<engine::Store>().entries(); }
};

const std::string G = "Canvas/Garage/";

TEST_F(MenuFixture, FirstRunWritesTheDefaultsAndShowsBikeZeroChosen) {
    open("MainMenu");
    EXPECT_EQ(stored("PlayerCoins"), 500);
    EXPECT_EQ(stored("Bike0"), 1);
    EXPECT_EQ(stored("biker"), 0);
    EXPECT_EQ(stored("Sound"), 0);
    EXPECT_EQ(stored("firstTime"), 1);
    EXPECT_EQ(stored("Levelmode"), 0);
    EXPECT_FALSE(rt->system<engine::Store>().hasKey("UnlockLevel"));
    EXPECT_EQ(textOf("Canvas/Mainmenu/CoinBar/coinsM"), "500");

    click("Canvas/Mainmenu/Btn_Garage");
    EXPECT_EQ(textOf(G + "CoinBar/coinsG"), "500");
    EXPECT_TRUE(shown(G + "Selecetd"));
    EXPECT_FALSE(shown(G + "Playbtn"));
    EXPECT_FALSE(shown(G + "Purchasebtn"));
    // The garage opens on bike 0, so one press of the right arrow per pass brings up bikes 1 and 2
    // in turn. Neither is owned on a first run, so both must offer a purchase at a price other
    // than 0.
    for (int bike = 1; bike < 3; ++bike) {
        click(G + "Arrow_R");
        EXPECT_TRUE(shown(G + "Purchasebtn")) << bike;
        EXPECT_FALSE(shown(G + "Selecetd")) << bike;
        EXPECT_NE(textOf(G + "Purchasebtn/Price"), "0") << bike;
        EXPECT_TRUE(rt->findPath(G + "Purchasebtn/Price")->getComponent<engine::UiText>()->enabled());
    }
}

// The flag is stored without the other defaults. If the menu decided by missing coins or bikes
// instead of by the flag, it would write those keys here.
TEST_F(MenuFixture, AnEarlierFirstRunIsNotRepeated) {
    open("MainMenu", {{"firstTime", 1}});
    EXPECT_FALSE(rt->system<engine::Store>().hasKey("PlayerCoins"));
    EXPECT_FALSE(rt->system<engine::Store>().hasKey("Bike0"));
}

TEST_F(MenuFixture, BuyingAtExactlyThePriceLeavesNothingAndOneCoinShortBuysNothing) {
    for (int shortBy : {0, 1}) {
        SCOPED_TRACE(shortBy);
        // Each pass starts from a new runtime, so the bike bought in the first pass is not owned
        // in the second.
        open("MainMenu");
        click("Canvas/Mainmenu/Btn_Garage");
        click(G + "Arrow_R");
        // The price comes from the label, so a change of price needs no change here. The label
        // must begin with digits, or stoi throws.
        const int price = std::stoi(textOf(G + "Purchasebtn/Price"));
        rt->system<engine::Store>().setInt("PlayerCoins", price - shortBy);
        frames(1);
        // Taken after the frame that follows the coin change, so anything the menu writes by
        // itself in that frame is not mistaken for an effect of the click.
        const auto before = entries();
        click(G + "Purchasebtn");
        if (shortBy == 0) {
            // Affordable: asked first, and NOT NOW keeps the coins.
            ASSERT_TRUE(shown("Canvas/PurchaseConfirm"));
            EXPECT_EQ(textOf("Canvas/PurchaseConfirm/Box/Question"),
                      "Buy CHOPPER for " + std::to_string(price) + " coins?");
            click("Canvas/PurchaseConfirm/Box/No");
            // Declining must leave the full price in the store, because the second press below
            // needs it: price minus price then gives the 0 expected after Yes.
            EXPECT_EQ(stored("PlayerCoins"), price);
            EXPECT_TRUE(shown(G + "Purchasebtn"));
            click(G + "Purchasebtn");
            click("Canvas/PurchaseConfirm/Box/Yes");
            EXPECT_FALSE(shown("Canvas/PurchaseConfirm"));
            EXPECT_EQ(stored("PlayerCoins"), 0);
            EXPECT_EQ(stored("Bike1"), 1);
            EXPECT_TRUE(shown(G + "Playbtn"));
            EXPECT_FALSE(shown(G + "Purchasebtn"));
            EXPECT_EQ(stored("biker"), 0) << "a bought bike is not chosen yet";
            click(G + "Playbtn");
            EXPECT_EQ(stored("biker"), 1);
            EXPECT_TRUE(shown(G + "Selecetd"));
            // The choice is held twice, in the store for later runs and in GameConstant for the
            // ride, and both must change together.
            EXPECT_EQ(GameConstant::of(*rt).Bikeselection, 1);
        } else {
            // Comparing the whole store also catches a key that a refused purchase should not have
            // added, which a check of the coins alone would miss.
            EXPECT_EQ(entries(), before);
            EXPECT_TRUE(shown("Canvas/Purchase_panel"));
            EXPECT_FALSE(shown("Canvas/Garage"));
            click("Canvas/Purchase_panel/Box/Close");
            EXPECT_TRUE(shown(G + "Purchasebtn"));
        }
    }
}

TEST_F(MenuFixture, GarageArrowsStopAtTheEnds) {
    open("MainMenu");
    click("Canvas/Mainmenu/Btn_Garage");
    auto& menu = component<MainMenu>("MainMenu");
    click(G + "Arrow_L");
    EXPECT_EQ(menu.Bikeindex, 0);
    // Four presses for three bikes: the index goes 1, 2 and then stays at 2 twice. An index that
    // wrapped round would end at 1 instead.
    for (int i = 0; i < 4; ++i) click(G + "Arrow_R");
    EXPECT_EQ(menu.Bikeindex, 2);
    EXPECT_TRUE(shown("Garage3D/bike_2"));
    EXPECT_FALSE(shown("Garage3D/bike_0"));
}

TEST_F(MenuFixture, SoundOffSilencesEverySceneAndSurvivesARestart) {
    TempDir dir;
    const auto file = dir / "progress.db";
    auto openWithFile = [&](const std::string& scene) {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        // The file store replaces the default one before the scene loads, so the scripts start
        // with the progress saved by the previous run. Swapped in later, it would leave them with
        // settings read from the wrong store.
        rt->system<engine::Store>() = engine::Store(file, rt->log());
        rt->loadSceneNow(scene);
        frames(3);
    };
    openWithFile("MainMenu");
    EXPECT_FALSE(rt->system<engine::AudioSystem>().paused());
    auto& sm = component<SoundManager>("SoundManager");
    EXPECT_FLOAT_EQ(sm.bg->volume(), 1.0f) << "sound on plays the music at the slider's default";
    EXPECT_FLOAT_EQ(sm.effects->volume(), 1.0f);
    click("Canvas/Mainmenu/SoundOn");
    // The stored value runs against intuition: 0 means sound on and 1 means sound off. The buttons
    // are named for the present state, so pressing SoundOn turns the sound off.
    EXPECT_EQ(stored("Sound"), 1);
    EXPECT_TRUE(rt->system<engine::AudioSystem>().paused());
    EXPECT_TRUE(shown("Canvas/Mainmenu/SoundOff"));
    EXPECT_FLOAT_EQ(sm.bg->volume(), 0.0f);
    EXPECT_FLOAT_EQ(sm.effects->volume(), 0.0f);
    // The runtime goes away here, so the loop below can learn of the muted sound only from the
    // file. sm refers into that runtime and must not be used after this line.
    rt.reset();  // the game is closed

    // No button is pressed in these runs: each scene has to apply the stored 1 by itself,
    // including those entered without passing through the main menu.
    for (const char* scene : {"MainMenu", "LevelSelection", "GamePlay"}) {
        openWithFile(scene);
        EXPECT_TRUE(rt->system<engine::AudioSystem>().paused()) << scene;
        EXPECT_EQ(rt->system<engine::AudioSystem>().outputGain(), 0.0f) << scene;
    }
    openWithFile("MainMenu");
    click("Canvas/Mainmenu/SoundOff");
    EXPECT_EQ(stored("Sound"), 0);
    EXPECT_FALSE(rt->system<engine::AudioSystem>().paused());
}

TEST_F(MenuFixture, SettingsSlidersStoreTheirVolumesWhichTheSoundManagerApplies) {
    open("MainMenu");
    click("Canvas/Mainmenu/Btn_Settings");
    ASSERT_TRUE(shown("Canvas/SettingsPanel"));
    EXPECT_FALSE(shown("Canvas/Mainmenu"));
    auto& music = component<engine::UiSlider>("Canvas/SettingsPanel/Box/MusicSlider");
    auto& effects = component<engine::UiSlider>("Canvas/SettingsPanel/Box/EffectsSlider");
    EXPECT_FLOAT_EQ(music.value(), 1.0f);
    // The two values differ so that swapped keys or swapped audio sources would show. Both are
    // exact in binary, so storing them as floats loses nothing.
    music.setValue(0.25f);
    effects.setValue(0.5f);
    frames(1);
    EXPECT_FLOAT_EQ(rt->system<engine::Store>().getFloat("MusicVolume"), 0.25f);
    EXPECT_FLOAT_EQ(rt->system<engine::Store>().getFloat("EffectsVolume"), 0.5f);
    EXPECT_EQ(stored("Sound"), 0) << "the switch keeps its int meaning";
    auto& sm = component<SoundManager>("SoundManager");
    EXPECT_FLOAT_EQ(sm.bg->volume(), 0.25f);
    EXPECT_FLOAT_EQ(sm.effects->volume(), 0.5f);
    click("Canvas/SettingsPanel/Box/Close");
    EXPECT_TRUE(shown("Canvas/Mainmenu"));
    EXPECT_FALSE(shown("Canvas/SettingsPanel"));
}

TEST_F(MenuFixture, PanelsOpenAndCloseInPairs) {
    open("MainMenu");
    const std::pair<const char*, const char*> rows[] = {
        {"Canvas/Mainmenu/CoinBar/More", "Canvas/CoinsPanel/Box/Close"},
        {"Canvas/Mainmenu/Btn_Quit", "Canvas/GameQuit_panel/Box/No"},
    };
    for (const auto& [openBtn, closeBtn] : rows) {
        click(openBtn);
        EXPECT_FALSE(shown("Canvas/Mainmenu")) << openBtn;
        click(closeBtn);
        EXPECT_TRUE(shown("Canvas/Mainmenu")) << closeBtn;
    }
    // The row above closed the quit panel with No, so it is opened again for Yes. Quitting only
    // raises a request on the runtime, which is why the test can still read it; this comes last
    // because nothing should follow it.
    click("Canvas/Mainmenu/Btn_Quit");
    click("Canvas/GameQuit_panel/Box/Yes");
    EXPECT_TRUE(rt->quitRequested());
}

TEST_F(MenuFixture, KeyboardMovesTheHighlightPressesAndGoesBack) {
    open("MainMenu");
    auto& keys = component<MenuKeys>("MainMenu");
    // Asks anew at every call, as the focus moves, and gives a readable name when nothing has it,
    // so a failed check prints "(none)" instead of following a null pointer.
    auto focused = [&] { return keys.focused() ? keys.focused()->name : std::string("(none)"); };
    // The highlight is there from the start, so the first arrow press moves it.
    EXPECT_EQ(focused(), "Btn_Levels");
    // MenuKeys and the UI system each report a focus. They must name the same object, or the
    // highlight drawn and the button pressed by Return could differ.
    EXPECT_EQ(rt->system<engine::UiSystem>().focus(), keys.focused());
    tap("Down");
    EXPECT_EQ(focused(), "Btn_FreeRide");
    tap("Down");
    EXPECT_EQ(focused(), "Btn_Garage");
    tap("Return");
    EXPECT_TRUE(shown("Canvas/Garage"));
    tap("Escape");
    EXPECT_TRUE(shown("Canvas/Mainmenu"));
    EXPECT_FALSE(shown("Canvas/Garage"));
    EXPECT_EQ(focused(), "Btn_Garage") << "closing a panel gives back the focus it covered";
    tap("Escape");
    EXPECT_TRUE(shown("Canvas/GameQuit_panel")) << "Escape on the main panel asks before quitting";
    tap("Escape");
    EXPECT_TRUE(shown("Canvas/Mainmenu"));
}

// Settings, then Controls over it: each Escape closes only the panel on top, and the quit
// question comes only once nothing is open.
TEST_F(MenuFixture, EscapeClosesOnlyThePanelOnTop) {
    open("MainMenu");
    auto& keys = component<MenuKeys>("MainMenu");
    click("Canvas/Mainmenu/Btn_Settings");
    click("Canvas/SettingsPanel/Box/Controls");
    ASSERT_TRUE(shown("Canvas/ControlsPanel"));
    // The settings stay on the list while the controls cover them. That order is what lets Escape
    // take off the last one and return the focus to the button that opened it.
    EXPECT_EQ(keys.openPanels().size(), 2u);
    EXPECT_EQ(keys.focused()->name, "Row_0") << "the panel on top takes the focus";
    tap("Escape");
    EXPECT_FALSE(shown("Canvas/ControlsPanel"));
    EXPECT_TRUE(shown("Canvas/SettingsPanel")) << "the settings under the controls stay";
    EXPECT_EQ(keys.focused()->name, "Controls");
    tap("Escape");
    EXPECT_FALSE(shown("Canvas/SettingsPanel"));
    EXPECT_TRUE(shown("Canvas/Mainmenu"));
    EXPECT_FALSE(shown("Canvas/GameQuit_panel"));
    tap("Escape");
    EXPECT_TRUE(shown("Canvas/GameQuit_panel"));
    // The pad's B is a back key as well.
    in().setPadButton("b", true);
    frames(1);
    in().setPadButton("b", false);
    frames(1);
    EXPECT_FALSE(shown("Canvas/GameQuit_panel"));
}

// A key asked for on the controls page is taken for the control, not by the menu: the Enter
// that pressed the row does not bind itself, and Escape keeps the key without closing the page.
TEST_F(MenuFixture, ControlsPageTakesItsKeyBeforeTheMenu) {
    open("MainMenu");
    // As a keyboard sends it: the physical key too, which the controls page takes.
    auto press = [&](const char* key) {
        in().notePhysicalKeyDown(key);
        tap(key);
    };
    click("Canvas/Mainmenu/Btn_Settings");
    click("Canvas/SettingsPanel/Box/Controls");
    // The controls page opens with its first row focused, so Return presses Row_0 and starts
    // waiting for a key. The label showing dots proves that Return itself was not taken as the new
    // key.
    press("Return");
    EXPECT_EQ(textOf("Canvas/ControlsPanel/Box/Row_0/Label"), "Throttle:  ...");
    press("Escape");
    EXPECT_TRUE(shown("Canvas/ControlsPanel")) << "Escape only gave up the rebinding";
    EXPECT_EQ(textOf("Canvas/ControlsPanel/Box/Row_0/Label"), "Throttle:  W");
    // The abandoned rebinding must leave the row usable: a second Return asks again, and this time
    // the key that follows replaces W.
    press("Return");
    press("I");
    EXPECT_EQ(textOf("Canvas/ControlsPanel/Box/Row_0/Label"), "Throttle:  I");
}

TEST_F(MenuFixture, EscapeInARidePausesAndResumesAndTheArrowsOnlySteer) {
    open("GamePlay");
    tap("Left");
    // A ride has its own MenuKeys object, and it holds no focus while riding. Otherwise an arrow
    // used for steering would move a highlight over the HUD buttons.
    EXPECT_EQ(component<MenuKeys>("RideKeys").focused(), nullptr);
    tap("Escape");
    EXPECT_TRUE(shown("HUD/Pause_Panel"));
    EXPECT_EQ(rt->time().timeScale, 0);
    // The time scale is 0 at this point, so the back key must be handled without relying on scaled
    // time, or the pause could not be left by keyboard.
    tap("Escape");
    EXPECT_FALSE(shown("HUD/Pause_Panel"));
    EXPECT_EQ(rt->time().timeScale, 1);
}

TEST_F(MenuFixture, UnlockedLevelsAreInteractableAndAChosenLevelLoadsBehindTheBar) {
    // UnlockLevel is the highest open index, counted from 0: a value of 3 opens levels 0 to 3,
    // which makes four buttons of the twenty.
    open("LevelSelection", {{"UnlockLevel", 3}, {"firstTime", 1}, {"Bike0", 1}});
    auto& select = component<LevelSelect>("LevelSelection");
    ASSERT_EQ(select.buttons.size(), 20u);
    for (size_t i = 0; i < select.buttons.size(); ++i)
        EXPECT_EQ(select.buttons[i]->getComponent<engine::UiButton>()->interactable, i <= 3) << i;
    int unlockLines = 0;
    // The log folds equal lines into one entry with a count of repeats. Twenty lines of "3" in a
    // row may be a single entry with 19 repeats, counted here as 1 + 19.
    for (const auto& e : rt->log().entries()) unlockLines += e.text == "3" ? 1 + e.repeats : 0;
    EXPECT_EQ(unlockLines, 20) << "one line per button";

    // A locked button does nothing.
    click("Canvas/levelSelection/Levels/Level_4");
    EXPECT_EQ(rt->sceneName(), "LevelSelection");
    // Levelmode was not among the values stored at the start, so its presence would show that the
    // locked press got through.
    EXPECT_FALSE(rt->system<engine::Store>().hasKey("Levelmode"));

    // Clicked through the UI system and not by the helper, which would run three frames unseen;
    // the loop below needs to look at the bar after each single frame.
    rt->system<engine::UiSystem>().click(*rt->findPath("Canvas/levelSelection/Levels/Level_2"));
    std::vector<float> bar;
    // The limit of 30 frames ends the wait if the level never loads, and the scene name check
    // below then reports it.
    for (int f = 0; f < 30 && rt->sceneName() == "LevelSelection"; ++f) {
        frames(1);
        if (engine::SceneObject* s = rt->findPath("Canvas/loadingScreen/Loading"); s && s->activeInHierarchy())
            bar.push_back(s->getComponent<engine::UiSlider>()->value());
    }
    EXPECT_EQ(rt->sceneName(), "GamePlay");
    EXPECT_EQ(stored("Levelmode"), 1);
    EXPECT_EQ(GameConstant::of(*rt).LevelSelection, 2);
    int moves = 0;
    // Counts the frames in which the bar grew. Samples of 0, 0.2, 0.2, 0.6 and 1 give three moves,
    // the least accepted; a bar that jumped from empty to full would give one.
    for (size_t i = 1; i < bar.size(); ++i) moves += bar[i] > bar[i - 1];
    EXPECT_GE(moves, 3) << "the bar moved in too few frames";
}

TEST_F(MenuFixture, ALevelChosenWithABikeNotOwnedRidesBikeZero) {
    open("LevelSelection", {{"firstTime", 1}, {"Bike0", 1}});
    // Set directly after the scene has loaded, with no Bike2 in the store, so the choice has to be
    // checked against ownership when the level is pressed.
    GameConstant::of(*rt).Bikeselection = 2;
    click("Canvas/levelSelection/Levels/Level_0");
    frames(10);
    EXPECT_EQ(rt->sceneName(), "GamePlay");
    EXPECT_EQ(GameConstant::of(*rt).Bikeselection, 0);
}

// The garage preview runs every frame, also while the ride loads: it must not put the unowned
// choice back after the loading routine replaced it.
TEST_F(MenuFixture, AStoredChoiceNotOwnedRidesBikeZeroInAFreeRide) {
    open("MainMenu", {{"firstTime", 1}, {"Bike0", 1}, {"biker", 2}});
    // The stored choice of bike 2 is already turned down when the menu opens, before any ride is
    // asked for.
    EXPECT_EQ(GameConstant::of(*rt).Bikeselection, 0);
    MainMenu::instance->SceneLoad();
    for (int i = 0; i < 60 && rt->sceneName() != "GamePlay"; ++i) frames(1);
    ASSERT_EQ(rt->sceneName(), "GamePlay");
    // The scene has only just changed, so a few more frames give anything still writing the choice
    // a chance to show itself.
    frames(2);
    EXPECT_EQ(GameConstant::of(*rt).Bikeselection, 0);
    // Looks at the bike in the scene as well as the number, since a right number with the wrong
    // bike placed would pass the check above.
    EXPECT_TRUE(rt->find("SportBike") != nullptr) << "bike 0 rides";
    EXPECT_EQ(rt->find("MotardBike"), nullptr);
}

TEST_F(MenuFixture, MenuRewardsHoldAtTheLimitAndKeepBothKeysEqual) {
    // There is room for 100 more coins, less than the reward. A plain int addition would overflow,
    // which is undefined in C++, so the sum has to stop at INT_MAX.
    open("MainMenu", {{"firstTime", 1}, {"Bike0", 1}, {"PlayerCoins", INT_MAX - 100}});
    MainMenu::instance->GiveReward();
    EXPECT_EQ(rt->system<engine::Store>().getInt("PlayerCoins"), INT_MAX);
    EXPECT_EQ(rt->system<engine::Store>().getInt("coinsValue"), INT_MAX);
    open("LevelSelection", {{"PlayerCoins", INT_MAX - 1}});
    rt->componentsOfType<LevelSelect>().front()->CoinsReward();
    EXPECT_EQ(rt->system<engine::Store>().getInt("PlayerCoins"), INT_MAX);
}

TEST_F(MenuFixture, LevelSelectionCoinOfferPaysAtOnce) {
    open("LevelSelection", {{"PlayerCoins", 20}});
    click("Canvas/levelSelection/CoinBar/More");
    EXPECT_FALSE(shown("Canvas/levelSelection"));
    click("Canvas/Coinspanel/Box/Collect");
    // The 20 coins stored at the start plus an offer of 500. The label is checked too, as it must
    // be refreshed without loading the scene again.
    EXPECT_EQ(stored("PlayerCoins"), 520);
    EXPECT_EQ(textOf("Canvas/levelSelection/CoinBar/coinsM"), "520");
    EXPECT_TRUE(shown("Canvas/levelSelection"));
}

// Each way between the scenes, pressed by a finger, by the mouse and by a scripted click.
TEST_F(MenuFixture, SceneFlowByTouchMouseAndClick) {
    struct Row {
        const char* from;
        // Pressed in order; a later one may become visible only through the one before, as the
        // Home button does once the ride is paused.
        std::vector<const char*> presses;
        const char* to;
        // The value GameConstant's Level must have on arrival. Going to the level selection sets
        // it, and the other rows must end with it false.
        bool level;
        int levelmode;  // stored "Levelmode" once there; -1 when not checked
    };
    const Row rows[] = {
        {"MainMenu", {"Canvas/Mainmenu/Btn_Levels"}, "LevelSelection", true, -1},
        {"MainMenu", {"Canvas/Mainmenu/Btn_FreeRide"}, "GamePlay", false, 0},
        {"LevelSelection", {"Canvas/levelSelection/Back"}, "MainMenu", false, -1},
        {"LevelSelection", {"Canvas/levelSelection/Levels/Level_0"}, "GamePlay", false, 1},
        {"GamePlay",
         {"HUD/GamePlay_panel/PauseButton", "HUD/Pause_Panel/Pause_PanelCard/HomeButton"},
         "MainMenu",
         false,
         -1},
    };
    enum class Way { Touch, Mouse, Click };
    for (Way way : {Way::Touch, Way::Mouse, Way::Click}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.from) + " -> " + r.to + " way " + std::to_string(static_cast<int>(way)));
            open(r.from);
            for (const char* p : r.presses) {
                ASSERT_TRUE(shown(p)) << p;
                // Taken before the press, while the object is known to exist, because the press
                // may hide it or replace its scene.
                const engine::Vec2 at = centreOf(p);
                if (way == Way::Touch) {
                    in().setTouch(3, at, true);
                    frames(1);
                    // Only noted here: the release reaches the UI in the frames run after the
                    // branches. The same touch number must be let go as was put down.
                    in().setTouch(3, at, false);
                } else if (way == Way::Mouse) {
                    in().setMousePosition(at);
                    in().setMouseButton(0, true);
                    frames(1);
                    in().setMouseButton(0, false);
                } else {
                    rt->system<engine::UiSystem>().click(*rt->findPath(p));
                    frames(1);
                }
                frames(3);
            }
            // Gives the loading routine time to finish before the scene name is read.
            frames(10);
            EXPECT_EQ(rt->sceneName(), r.to);
            EXPECT_EQ(GameConstant::of(*rt).Level, r.level);
            if (r.levelmode >= 0) {
                // The fallback is 0 here, so a missing key passes for the free ride, while the
                // level row still needs a real 1 in the store.
                EXPECT_EQ(stored("Levelmode", 0), r.levelmode);
            }
        }
    }
}

TEST_F(MenuFixture, SoundManagerKeepsTheFirstAndPlaysCuesByTheTable) {
    open("MainMenu");
    SoundManager* first = SoundManager::instance.get();
    ASSERT_NE(first, nullptr);
    rt->loadScene("MainMenu");
    frames(2);
    // Loading the scene again must not replace the manager, or the music would start over. The
    // pointer and the fx reference below stay usable across the scene changes for the same reason.
    EXPECT_EQ(SoundManager::instance.get(), first);
    EXPECT_EQ(rt->componentsOfType<SoundManager>().size(), 1u);
    EXPECT_TRUE(first->bg->isPlaying());
    EXPECT_EQ(first->bg->clip.name, "music_loop");

    engine::AudioSource& fx = *first->effects;
    first->PlayAudioClip(AudioClp::Coin);
    first->PlayAudioClip(AudioClp::CheckPoint);
    EXPECT_EQ(fx.clip.name, "coin") << "a replay keeps the last cue";
    // None of these has an effect of its own, so the clip must stay as it was. The last is a bare
    // number cast to the type, to show that an unknown value is passed over too.
    for (AudioClp silent : {AudioClp::LetsGo, AudioClp::GamePlay, AudioClp::MainMenu, static_cast<AudioClp>(42)}) {
        first->PlayAudioClip(silent);
        EXPECT_EQ(fx.clip.name, "coin");
    }
    first->PlayAudioClip(AudioClp::LevelComplete);
    // No frame runs between the two cues, so the second has to replace the clip at once and not
    // wait for the first to end.
    first->PlayAudioClip(AudioClp::Purchased);
    EXPECT_EQ(fx.clip.name, "purchased") << "a new cue cuts the one playing";
    // A cue that is no music must leave the background track alone, even when asked for through
    // the music call.
    first->Play_BG(AudioClp::LevelComplete);
    EXPECT_EQ(first->bg->clip.name, "music_loop");

    // The music follows the scene.
    rt->loadScene("GamePlay");
    frames(2);
    EXPECT_EQ(first->bg->clip.name, "music_ride");
}

}  // namespace
