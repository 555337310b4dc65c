// Every screen laid out at the sizes players run the game at, from the smallest window (4:3)
// to 4K and 21:9, read from the report's `ui` list (and the dial faces of the GUI pass): no two
// shown elements overlap unless one holds the other or a full-screen backdrop lies between
// them, and everything shown lies on the screen.
#include "GameFixture.h"

#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/store/Store.h"
#include "engine/ui/UiSystem.h"

#include <set>
#include <sstream>

namespace {

using Json = engine::Json;

struct Element {
    std::string name;
    engine::Rect r;  // pixels from the top left
    // Index into the same vector of elements, not into the report, of the nearest ancestor that
    // was kept; -1 when there is none.
    int parent = -1;
    int layer = 0;  // full-screen backdrops drawn so far
    bool interactable = false;
};

// Stacked on purpose: a bar's fill over its track.
const std::set<std::pair<std::string, std::string>> kStacked = {{"SpeedBarBack", "Speed_Show"}};

struct Screen {
    const char* name;
    const char* scene;
    // Runs after the scene has loaded and had three frames, and brings up the panel to measure. It
    // does nothing where the scene itself is the screen.
    void (*open)(GameFixture&);
};

// Runs a method by name on the object's components of the given type. The assertion leaves only
// this helper when the object is missing; the test itself goes on.
void call(GameFixture& f, const char* object, const char* component, const char* method) {
    engine::SceneObject* o = f.rt->findPath(object);
    ASSERT_NE(o, nullptr) << object;
    for (const auto& c : o->components())
        if (c->typeName() == component) f.rt->call(*c, method);
    f.frames(30);  // panels that grow in have grown
}

// Each opener starts from a freshly loaded scene, so it repeats the whole chain of calls that
// leads to its panel. The lambdas capture nothing, which lets them convert to the plain function
// pointer in Screen.
const Screen kScreens[] = {
    {"main menu", "MainMenu", [](GameFixture&) {}},
    {"garage", "MainMenu", [](GameFixture& f) { call(f, "MainMenu", "MainMenu", "Main_tO_Garage"); }},
    {"settings", "MainMenu",
     [](GameFixture& f) {
         call(f, "MainMenu", "MainMenu", "Settingpanel");
         call(f, "Canvas/SettingsPanel", "SoundSettings", "Show");
     }},
    {"controls", "MainMenu",
     [](GameFixture& f) {
         call(f, "MainMenu", "MainMenu", "Settingpanel");
         call(f, "Canvas/SettingsPanel", "SoundSettings", "Show");
         call(f, "Canvas/ControlsPanel", "ControlsPage", "Show");
     }},
    {"buy question", "MainMenu",
     [](GameFixture& f) {
         call(f, "MainMenu", "MainMenu", "Main_tO_Garage");
         call(f, "MainMenu", "MainMenu", "RightArrowCalled");
         call(f, "Canvas/PurchaseConfirm", "PurchaseConfirm", "Ask");
     }},
    {"coin offer", "MainMenu", [](GameFixture& f) { call(f, "MainMenu", "MainMenu", "CoinsReward_panel"); }},
    {"not enough coins", "MainMenu",
     [](GameFixture& f) {
         call(f, "MainMenu", "MainMenu", "Main_tO_Garage");
         call(f, "MainMenu", "MainMenu", "PurchasePanel");
     }},
    {"quit question", "MainMenu", [](GameFixture& f) { call(f, "MainMenu", "MainMenu", "Qiutgame_panel"); }},
    {"level selection", "LevelSelection", [](GameFixture&) {}},
    {"level coin offer", "LevelSelection",
     [](GameFixture& f) { call(f, "LevelSelection", "LevelSelect", "Coins_Panel"); }},
    {"locked level note", "LevelSelection",
     [](GameFixture& f) {
         // Show takes an argument here, which call has no way to pass, so the component is looked
         // up by hand.
         engine::SceneObject* o = f.rt->findPath("LevelSelection");
         for (const auto& c : o->components())
             if (c->typeName() == "LockedLevelHint") f.rt->call(*c, "Show", engine::MethodArg(4));
         f.frames(2);
     }},
    {"ride", "GamePlay", [](GameFixture&) {}},
    {"pause", "GamePlay", [](GameFixture& f) { call(f, "GameManager", "GameManager", "Pause"); }},
    {"success", "GamePlay",
     [](GameFixture& f) {
         // Only the distance is set; the game has to open the success panel by itself in the
         // frames that follow.
         f.component<GameManager>("GameManager").distanceSave = 1e6f;
         f.frames(30);
     }},
    {"failure", "GamePlay", [](GameFixture& f) { call(f, "GameManager", "GameManager", "levelfail"); }},
    {"shop", "GamePlay", [](GameFixture& f) { call(f, "HUD/Wallet", "Coin", "ShowShopPanel"); }},
    {"shop, rewards claimed", "GamePlay",
     [](GameFixture& f) {
         call(f, "HUD/Wallet", "Coin", "ShowShopPanel");
         // Each call runs thirty frames of its own, so with the ninety below the first reward has
         // had 180 frames when the screen is measured and the last one 120.
         for (const char* reward : {"InviteReward", "facebookInviteReward", "claimReward"})
             call(f, "HUD/Wallet", "Coin", reward);
         f.frames(90);  // the coins have flown to the bar
     }},
};

const std::pair<int, int> kSizes[] = {{907, 680}, {1280, 720}, {1920, 1080}, {2560, 1080}, {3840, 2160}};

// The rectangles must cross by more than half a pixel on both axes. If a ends at x = 100, a b
// starting at 99.6 does not overlap it (100 > 100.1 fails), while one starting at 99 does.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    // A shared edge, or a pixel's rounding, is no overlap.
    constexpr float kSlack = 0.5f;
    return a.x + a.width > b.x + kSlack && b.x + b.width > a.x + kSlack && a.y + a.height > b.y + kSlack &&
           b.y + b.height > a.y + kSlack;
}

// Reduces the report to what a player can see, keeping its order. Faded and empty entries are
// dropped, and entries as large as the screen are turned into a layer count instead of elements.
std::vector<Element> shownElements(const Json& ui, int w, int h) {
    std::vector<Element> out;
    // Stays -1 for dropped entries, which is how the parent search below knows to climb past them.
    std::vector<int> index(ui.size(), -1);  // report entry -> out
    int layer = 0;
    for (size_t i = 0; i < ui.size(); ++i) {
        const Json& e = ui[i];
        const engine::Rect r{e["rect"][0].get<float>(), e["rect"][1].get<float>(), e["rect"][2].get<float>(),
                             e["rect"][3].get<float>()};
        const bool faded = e.contains("alpha") && e["alpha"].get<float>() <= 0;
        // Only entries that carry a text field can be empty by their text; the others are judged
        // by their size.
        const bool empty =
            (e.contains("text") && e["text"].get<std::string>().empty()) || r.width <= 0 || r.height <= 0;
        if (faded || empty) continue;
        // Judged by the rectangle alone, so whatever covers the whole screen counts as a backdrop.
        // It gets no element of its own, otherwise it would overlap everything on it.
        if (r.x <= 0 && r.y <= 0 && r.x + r.width >= static_cast<float>(w) && r.y + r.height >= static_cast<float>(h)) {
            ++layer;  // a backdrop: what comes after is drawn over it
            continue;
        }
        Element el{e["name"], r, -1, layer, e.value("interactable", false)};
        // Climbs the report's parent links until one leads to a kept element. If a button sits in
        // a full-screen panel inside a card, the panel is skipped and the card becomes the parent.
        // Only entries already passed have an index, so a parent is found only if it is listed
        // before its child.
        for (int p = e["parent"]; p >= 0 && el.parent < 0; p = ui[static_cast<size_t>(p)]["parent"])
            el.parent = index[static_cast<size_t>(p)];
        index[i] = static_cast<int>(out.size());
        out.push_back(el);
    }
    return out;
}

// Tells whether ancestor is somewhere up the parent chain of e; an element does not hold itself.
// The walk ends because a parent's index is always smaller than its child's, down to -1.
bool holds(const std::vector<Element>& els, int ancestor, int e) {
    for (int p = els[static_cast<size_t>(e)].parent; p >= 0; p = els[static_cast<size_t>(p)].parent)
        if (p == ancestor) return true;
    return false;
}

std::string describe(const Element& e) {
    std::ostringstream s;
    s << e.name << " [" << e.r.x << ", " << e.r.y << ", " << e.r.width << ", " << e.r.height << "]";
    return s.str();
}

struct Layout : GameFixture {};

TEST_F(Layout, EveryScreenFitsEverySizeWithoutOverlaps) {
    for (const Screen& screen : kScreens) {
        for (const auto& [w, h] : kSizes) {
            // Seventeen screens at five sizes make 85 runtimes. The fixture's load is not used
            // because it loads the scene at once, and the store has to be filled before that.
            rt = app::makeRuntime(app::defaultAssetDir(), w, h, true);
            engine::Store& store = rt->system<engine::Store>();
            // A level ride shows every box of the HUD.
            store.setInt("Levelmode", 1);
            store.setInt("firstTime", 1);
            store.setInt("PlayerCoins", 5000);
            rt->loadSceneNow(screen.scene);
            // Written again after the load and before the first frame, so the ride starts with
            // this value whatever loading did to it.
            if (std::string(screen.scene) == "GamePlay") store.setInt("Levelmode", 1);
            frames(3);
            screen.open(*this);
            const std::string where = std::string(screen.name) + " at " + std::to_string(w) + "x" + std::to_string(h);

            std::vector<Element> els = shownElements(rt->system<engine::UiSystem>().reportJson(), w, h);
            // The dial faces, drawn over the UI.
            for (const engine::GuiCall& c : rt->system<engine::Gui>().calls())
                if (c.kind == engine::GuiCall::Kind::Texture && c.angle == 0 &&
                    (c.texture == "dashboard" || c.texture == "chrono"))
                    els.push_back({c.texture, c.rect, -1, 1000, false});
            // An empty list would pass both checks below, so a screen has to yield at least six
            // elements to count as measured.
            ASSERT_GT(els.size(), 5u) << where;

            for (size_t i = 0; i < els.size(); ++i) {
                const Element& a = els[i];
                const engine::Rect& r = a.r;
                // These checks are not fatal, so one run goes on to report misplaced elements on
                // the remaining screens and sizes.
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= static_cast<float>(w) + 0.5f &&
                            r.y + r.height <= static_cast<float>(h) + 0.5f)
                    << where << ": " << describe(a) << (a.interactable ? " can be pressed but" : "")
                    << " is not all on the screen";
                // Each pair is visited once, so the questions of who holds whom and which two are
                // stacked are asked in both directions.
                for (size_t j = i + 1; j < els.size(); ++j) {
                    const Element& b = els[j];
                    // Different layers mean a backdrop lies between the two, so layers 1 and 2 may
                    // cross. Layer 1000 marks a dial, which is compared with the elements of every
                    // layer.
                    const int gap = std::abs(a.layer - b.layer);
                    // The dials are drawn over the ride's layer only when no panel is open.
                    if ((gap != 0 && a.layer != 1000 && b.layer != 1000) || !overlap(a.r, b.r)) continue;
                    if (holds(els, static_cast<int>(i), static_cast<int>(j)) ||
                        holds(els, static_cast<int>(j), static_cast<int>(i)))
                        continue;
                    if (kStacked.count({a.name, b.name}) || kStacked.count({b.name, a.name})) continue;
                    ADD_FAILURE() << where << ": " << describe(a) << " overlaps " << describe(b);
                }
            }
        }
    }
}

}  // namespace
