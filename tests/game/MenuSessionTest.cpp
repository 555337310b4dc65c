// Keyboard-only and gamepad-only sessions through every screen: the main menu and its panels,
// the garage, settings and controls, level selection, and a level ride with its HUD, shop,
// pause, success and failure panels. Only keys (or pad buttons) act; on each screen every
// control the keys can act on is reached by the arrows (or the d-pad) from where the focus
// starts, and every control of the game is pressed once on the way. What was focused and
// pressed is read back from the log lines the report carries ("menu: focus", "menu: press").
#include "GameFixture.h"

#include "Scripts/GameManager.h"
#include "Scripts/MenuKeys.h"
#include "engine/core/Runtime.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

#include <deque>
#include <map>
#include <set>

namespace {

struct Device {
    const char* name;
    bool pad;
    const char* up;
    const char* down;
    const char* left;
    const char* right;
    const char* press;
    const char* back;   // closes a panel in menus and the ride
    const char* pause;  // the ride's pause and resume
    const char* respawn;
    const char* shop;
};

const Device kKeyboard{"keyboard", false,    "Up",     "Down",      "Left", "Right",
                       "Return",   "Escape", "Escape", "Backspace", "="};
const Device kPad{"gamepad", true, "dpup", "dpdown", "dpleft", "dpright", "a", "b", "start", "back", "dpup"};

struct Session : GameFixture, ::testing::WithParamInterface<Device> {
    const Device& dev = GetParam();
    std::set<std::string> pressed;    // paths, from the log
    std::set<std::string> reachable;  // paths, every screen's controls
    bool sawAd = false;
    int adsClosed = 0;

    void tap(const char* key) {
        if (dev.pad) {
            in().setPadButton(key, true);
            frames(1);
            in().setPadButton(key, false);
        } else {
            in().notePhysicalKeyDown(key);
            in().setKey(key, true);
            frames(1);
            in().setKey(key, false);
        }
        frames(1);
        collectPresses();
        closeAd();
    }
    bool adShown() { return engine::AdMediationHost::ads(*rt).showing(); }
    // An advertisement that came up is closed as a player would: by the back key.
    void closeAd() {
        for (int i = 0; i < 3 && adShown(); ++i) {
            sawAd = true;
            ++adsClosed;
            const char* k = dev.pad ? "b" : "Escape";
            if (dev.pad)
                in().setPadButton(k, true);
            else
                in().setKey(k, true);
            frames(1);
            if (dev.pad)
                in().setPadButton(k, false);
            else
                in().setKey(k, false);
            frames(1);
            collectPresses();
        }
        ASSERT_FALSE(adShown()) << dev.name << ": the back key did not close the advertisement";
    }
    MenuKeys& keys() {
        for (MenuKeys* k : rt->componentsOfType<MenuKeys>())
            if (k->isActiveAndEnabled()) return *k;
        ADD_FAILURE() << "no menu keys";
        return *rt->componentsOfType<MenuKeys>().front();
    }
    engine::SceneObject* focused() { return keys().focused(); }
    std::string focusedPath() { return focused() ? focused()->path() : "(none)"; }
    bool shown(const std::string& path) {
        engine::SceneObject* o = rt->findPath(path);
        return o && o->activeInHierarchy();
    }
    // The controls the keys act on where the focus is: buttons and sliders under the same open
    // panel (or none), as the menu offers them.
    std::vector<engine::SceneObject*> offered() {
        std::vector<engine::SceneObject*> out;
        engine::SceneObject* f = focused();
        if (!f) return out;
        std::vector<engine::SceneObject*> open = keys().openPanels();
        engine::SceneObject* top = open.empty() ? nullptr : open.back();
        auto under = [](engine::SceneObject& o, engine::SceneObject& p) {
            return &o == &p || o.transform().isChildOf(p);
        };
        auto consider = [&](engine::SceneObject& o, bool usable) {
            if (!usable || !o.activeInHierarchy() || o.getComponent<engine::UiRect>()->screenRect().width <= 0) return;
            if (top && !under(o, *top)) return;
            if (!top)
                for (const auto& p : keys().panels)
                    if (p.get() && under(o, *p.get())) return;
            if (std::find(out.begin(), out.end(), &o) == out.end()) out.push_back(&o);
        };
        for (auto* b : rt->componentsOfType<engine::UiButton>())
            consider(b->object(), b->isActiveAndEnabled() && (b->canInteract() || !b->onDisabledClick.empty()));
        for (auto* s : rt->componentsOfType<engine::UiSlider>())
            consider(s->object(), s->isActiveAndEnabled() && s->canInteract());
        return out;
    }
    // Where each arrow leads from each control, learned by putting the focus there (as a pointer
    // press would) and pressing the arrow; then every offered control must be reachable from the
    // starting focus by arrows alone. The focus is put back where it started.
    std::map<engine::SceneObject*, std::vector<const char*>> mapScreen() {
        // An advertisement that came up on the way moved the focus about: map again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int ads = adsClosed;
            auto paths = mapOnce();
            if (ads == adsClosed) return paths;
        }
        ADD_FAILURE() << "advertisements kept coming while the screen was mapped";
        return {};
    }
    std::map<engine::SceneObject*, std::vector<const char*>> mapOnce() {
        engine::SceneObject* start = focused();
        std::map<engine::SceneObject*, std::vector<const char*>> paths;
        if (!start) return paths;
        engine::UiSystem& ui = rt->system<engine::UiSystem>();
        paths[start] = {};
        std::deque<engine::SceneObject*> todo{start};
        while (!todo.empty()) {
            engine::SceneObject* at = todo.front();
            todo.pop_front();
            for (const char* d : {dev.up, dev.down, dev.left, dev.right}) {
                ui.setFocus(at);
                frames(1);
                if (at->getComponent<engine::UiSlider>() && (d == dev.left || d == dev.right)) continue;  // they slide
                tap(d);
                engine::SceneObject* to = focused();
                if (to && !paths.count(to)) {
                    paths[to] = paths[at];
                    paths[to].push_back(d);
                    todo.push_back(to);
                }
            }
        }
        ui.setFocus(start);
        frames(1);
        for (engine::SceneObject* o : offered()) {
            EXPECT_TRUE(paths.count(o)) << dev.name << ": " << o->path() << " cannot be reached from " << start->path();
            reachable.insert(o->path());
        }
        return paths;
    }
    // Moves the focus by arrows (d-pad) alone, from wherever it is, to `path`.
    void goTo(const std::string& path) {
        engine::SceneObject* target = rt->findPath(path);
        ASSERT_NE(target, nullptr) << path;
        if (focused() == target) return;
        // From here: the arrows that lead there, learned from this focus.
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto paths = mapScreen();
            ASSERT_TRUE(paths.count(target)) << dev.name << ": " << path << " not reachable from " << focusedPath();
            const int ads = adsClosed;
            for (const char* d : paths[target]) tap(d);
            if (ads == adsClosed) break;  // else an advertisement came between: again from here
        }
        ASSERT_EQ(focused(), target) << dev.name << ": the arrows did not lead to " << path;
    }
    void use(const std::string& path) {
        goTo(path);
        tap(dev.press);
    }
    void collectPresses() {
        for (const engine::LogEntry& e : rt->log().entries())
            if (e.text.rfind("menu: press ", 0) == 0)
                pressed.insert(e.text.substr(12));
            else if (e.text.rfind("menu: move ", 0) == 0)
                pressed.insert(e.text.substr(11, e.text.rfind(" to ") - 11));
        // Read as it comes: the menus log every frame, past what the log keeps.
        rt->log().clear();
    }
    void waitForScene(const std::string& name, int most = 600) {
        for (int i = 0; i < most && rt->sceneName() != name; ++i) frames(1);
        ASSERT_EQ(rt->sceneName(), name);
        frames(3);
    }
    const std::string C = "Canvas/", M = "Canvas/Mainmenu/", G = "Canvas/Garage/", L = "Canvas/levelSelection/";
    const std::string H = "HUD/";
    // The main panel: sound off and on again in place, the coin offer.
    void mainMenuPanels() {
        // Sound off and on again, in place.
        use(M + "SoundOn");
        EXPECT_TRUE(shown(M + "SoundOff"));
        use(M + "SoundOff");
        EXPECT_TRUE(shown(M + "SoundOn"));

        // The coin offer, closed by the back key, then by its own button.
        use(M + "CoinBar/More");
        ASSERT_TRUE(shown(C + "CoinsPanel"));
        mapScreen();
        tap(dev.back);
        EXPECT_FALSE(shown(C + "CoinsPanel"));
        use(M + "CoinBar/More");
        use(C + "CoinsPanel/Box/Watch");
        frames(3);
        if (shown(C + "CoinsPanel")) use(C + "CoinsPanel/Box/Close");
        EXPECT_TRUE(shown(C + "Mainmenu"));
    }
    // Settings: both sliders by left and right, the controls page over it.
    void settingsAndControls() {
        use(M + "Btn_Settings");
        ASSERT_TRUE(shown(C + "SettingsPanel"));
        mapScreen();
        goTo(C + "SettingsPanel/Box/MusicSlider");
        const float music = focused()->getComponent<engine::UiSlider>()->value();
        tap(dev.left);
        tap(dev.left);
        EXPECT_LT(focused()->getComponent<engine::UiSlider>()->value(), music);
        EXPECT_LT(rt->system<engine::Store>().getFloat("MusicVolume", 1), music);
        goTo(C + "SettingsPanel/Box/EffectsSlider");
        tap(dev.left);
        tap(dev.right);
        use(C + "SettingsPanel/Box/Controls");
        ASSERT_TRUE(shown(C + "ControlsPanel"));
        mapScreen();
        for (int i = 0; i < 14; ++i) {
            use(C + "ControlsPanel/Box/Row_" + std::to_string(i));
            EXPECT_NE(
                rt->findPath(C + "ControlsPanel/Box/Prompt")->getComponent<engine::UiText>()->text.find("Press a key"),
                std::string::npos);
            tap(dev.back);  // gives up the rebinding, keeps the page
            ASSERT_TRUE(shown(C + "ControlsPanel")) << i;
        }
        use(C + "ControlsPanel/Box/Reset");
        use(C + "ControlsPanel/Box/Done");
        EXPECT_TRUE(shown(C + "SettingsPanel")) << "closing the controls leaves the settings open";
        use(C + "SettingsPanel/Box/Close");
        EXPECT_TRUE(shown(C + "Mainmenu"));
    }
    // The garage: the next bike, asked and declined, bought, chosen; the one too dear.
    void garage() {
        use(M + "Btn_Garage");
        ASSERT_TRUE(shown(C + "Garage"));
        mapScreen();
        use(G + "Selecetd");
        use(G + "Arrow_R");
        EXPECT_EQ(rt->findPath(G + "BikeCount")->getComponent<engine::UiText>()->text, "2 / 3");
        use(G + "Purchasebtn");
        ASSERT_TRUE(shown(C + "PurchaseConfirm"));
        mapScreen();
        use(C + "PurchaseConfirm/Box/No");
        use(G + "Purchasebtn");
        use(C + "PurchaseConfirm/Box/Yes");
        EXPECT_EQ(rt->system<engine::Store>().getInt("Bike1", 0), 1);
        use(G + "Playbtn");
        EXPECT_EQ(rt->system<engine::Store>().getInt("biker", 0), 1);
        use(G + "Arrow_R");
        EXPECT_FALSE(rt->findPath(G + "Arrow_R")->getComponent<engine::UiButton>()->interactable)
            << "the last bike greys >";
        rt->system<engine::Store>().setInt("PlayerCoins", 10);  // whatever the videos paid: too few for it
        use(G + "Purchasebtn");
        ASSERT_TRUE(shown(C + "Purchase_panel"));
        mapScreen();
        tap(dev.back);  // its OK button
        ASSERT_TRUE(shown(C + "Garage"));
        use(G + "Purchasebtn");
        use(C + "Purchase_panel/Box/Watch");
        frames(3);
        if (shown(C + "Purchase_panel")) use(C + "Purchase_panel/Box/Close");
        ASSERT_TRUE(shown(C + "Garage"));
        use(G + "CoinBar/More");
        ASSERT_TRUE(shown(C + "CoinsPanel1"));
        mapScreen();
        tap(dev.back);  // NO THANKS
        ASSERT_TRUE(shown(C + "Garage"));
        use(G + "CoinBar/More");
        use(C + "CoinsPanel1/Box/Watch");
        frames(3);
        if (shown(C + "CoinsPanel1")) use(C + "CoinsPanel1/Box/Close");
        use(G + "Arrow_L");
        use(G + "Back");
        EXPECT_TRUE(shown(C + "Mainmenu"));
    }
    // Quit asked and declined; then the level selection.
    void quitAndLevels() {
        use(M + "Btn_Quit");
        ASSERT_TRUE(shown(C + "GameQuit_panel"));
        mapScreen();
        use(C + "GameQuit_panel/Box/No");
        tap(dev.back);
        ASSERT_TRUE(shown(C + "GameQuit_panel")) << "the back key with nothing open asks before quitting";
        tap(dev.back);
        use(M + "Btn_Levels");
        waitForScene("LevelSelection");
        mapScreen();
        for (int i = 1; i < 20; ++i) {
            use(L + "Levels/Level_" + std::to_string(i));
            EXPECT_EQ(rt->findPath(L + "LockedNote")->getComponent<engine::UiText>()->text,
                      "Win level " + std::to_string(i) + " first");
        }
        use(L + "CoinBar/More");
        ASSERT_TRUE(shown("Canvas/Coinspanel"));
        mapScreen();
        use("Canvas/Coinspanel/Box/Collect");
        use(L + "CoinBar/More");
        use("Canvas/Coinspanel/Box/Close");
        use(L + "Back");
        waitForScene("MainMenu");
        use(M + "Btn_Levels");
        waitForScene("LevelSelection");
        use(L + "Levels/Level_0");
        waitForScene("GamePlay");
    }
    // The ride: its buttons by their keys, the shop, pause, success and failure.
    void ride() {
        tap(dev.respawn);
        tap(dev.shop);
        ASSERT_TRUE(shown(H + "Wallet/ShopPanel"));
        frames(30);
        mapScreen();
        use(H + "Wallet/ShopPanel/ShopBody/InviteBtn");
        use(H + "Wallet/ShopPanel/ShopBody/FacebookInviteBtn");
        use(H + "Wallet/ShopPanel/ShopBody/DownloadOffer/DownloadBtn");
        EXPECT_EQ(rt->findPath(H + "Wallet/ShopPanel/ShopBody/DownloadNote")->getComponent<engine::UiText>()->text,
                  "App offer claimed");
        use(H + "Wallet/ShopPanel/ShopBody/ShopClose");
        frames(30);
        EXPECT_FALSE(shown(H + "Wallet/ShopPanel"));
        tap(dev.pause);
        ASSERT_TRUE(shown(H + "Pause_Panel"));
        mapScreen();
        tap(dev.back);
        EXPECT_FALSE(shown(H + "Pause_Panel")) << "back resumes";
        tap(dev.pause);
        use(H + "Pause_Panel/Pause_PanelCard/ResumeButton");
        EXPECT_EQ(rt->time().timeScale, 1);
        tap(dev.shop);
        EXPECT_TRUE(shown(H + "Wallet/ShopPanel")) << "the shop's + is back after a pause";
        frames(30);
        tap(dev.back);
        frames(30);
        EXPECT_FALSE(shown(H + "Wallet/ShopPanel"));
        tap(dev.pause);
        use(H + "Pause_Panel/Pause_PanelCard/RestartButton");
        waitForScene("GamePlay", 5);
        component<GameManager>("GameManager").distanceSave = 1e6f;  // the target is reached
        frames(3);
        ASSERT_TRUE(shown(H + "levelComplete"));
        mapScreen();
        use(H + "levelComplete/levelCompleteCard/NextLevelButton");
        EXPECT_FALSE(shown(H + "levelComplete"));
        component<GameManager>("GameManager").distanceSave = 1e6f;
        frames(3);
        use(H + "levelComplete/levelCompleteCard/RestartButton");
        frames(3);
        component<GameManager>("GameManager").distanceSave = 1e6f;
        frames(3);
        use(H + "levelComplete/levelCompleteCard/HomeButton");
        waitForScene("MainMenu");
        use(M + "Btn_Levels");
        waitForScene("LevelSelection");
        use(L + "Levels/Level_0");
        waitForScene("GamePlay");
        for (int i = 0; i < 4000 && !shown(H + "LevelFail_panel"); ++i) frames(1);  // the countdown runs out
        ASSERT_TRUE(shown(H + "LevelFail_panel"));
        mapScreen();
        use(H + "LevelFail_panel/LevelFail_panelCard/RestartButton");
        frames(3);
        for (int i = 0; i < 4000 && !shown(H + "LevelFail_panel"); ++i) frames(1);
        use(H + "LevelFail_panel/LevelFail_panelCard/HomeButton");
        waitForScene("MainMenu");
        use(M + "Btn_FreeRide");
        waitForScene("GamePlay");
        tap(dev.pause);
        use(H + "Pause_Panel/Pause_PanelCard/HomeButton");
        waitForScene("MainMenu");
        use(M + "Btn_Quit");
        use("Canvas/GameQuit_panel/Box/Yes");
        EXPECT_TRUE(rt->quitRequested());
        collectPresses();
    }
};

TEST_P(Session, ReachesAndUsesEveryControl) {
    load("MainMenu", 1280, 720);
    frames(3);
    ASSERT_EQ(focusedPath(), M + "Btn_Levels");
    mapScreen();

    mainMenuPanels();
    settingsAndControls();
    garage();
    quitAndLevels();
    ride();
    EXPECT_TRUE(sawAd) << "an advertisement came up and was closed by the back key";
    EXPECT_TRUE(pressed.count("AdMediation/AdOverlay/AdClose"));
    // The ride's own buttons are pressed by their keys: they count as reached.
    for (const char* hud :
         {"GamePlay_panel/RespawnButton", "GamePlay_panel/PauseButton", "Wallet/CoinsPanel/ShopButton"}) {
        EXPECT_TRUE(pressed.count(H + hud)) << dev.name << ": " << hud;
        reachable.insert(H + hud);
    }
    EXPECT_GE(reachable.size(), 78u) << "every screen's controls were mapped";
    for (const std::string& path : reachable)
        EXPECT_TRUE(pressed.count(path)) << dev.name << ": " << path << " was reached but never pressed";
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, Session, ::testing::Values(kKeyboard, kPad),
                         [](const ::testing::TestParamInfo<Device>& i) { return std::string(i.param.name); });

}  // namespace
