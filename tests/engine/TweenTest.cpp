/*
 * Checks timed moves and scalings by stepping a Runtime in fixed frames and reading transforms in
 * between. A test creates objects, starts tweens from named arguments, advances with frames(n) and
 * looks at the state just before and exactly at the expected last frame. Completion calls are
 * given by method name and end up in an Arrivals component, whose list of strings shows which
 * calls came, with what argument and how often. Bad arguments are expected in the runtime's log
 * and not as exceptions.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"

#include <algorithm>

namespace engine {
namespace {

// 1/60 has no exact float value, so adding up frames can drift slightly from whole seconds. The
// tests still require a one-second tween to be unfinished after 59 frames and done after 60.
constexpr float kDt = 1.0f / 60;

// Where completion calls land.
class Arrivals : public Component {
    WHEELIE_COMPONENT(Arrivals)
public:
    std::vector<std::string> calls;
    // The argument is kept in the text so that tweens reporting to the same object can be told
    // apart, such as "Arrived 1" and "Arrived 2".
    void Arrived(int n) { calls.push_back("Arrived " + std::to_string(n)); }
    void Landed() { calls.push_back("Landed"); }
    static void reflect(TypeBuilder<Arrivals>& t) {
        // The names registered here are the strings the tests pass as "oncomplete".
        t.method("Arrived", &Arrivals::Arrived).method("Landed", &Arrivals::Landed);
    }
};

// GoogleTest builds a new fixture for each test, so clock, scene and log start fresh every time.
struct TweenFixture : ::testing::Test {
    Runtime rt{RuntimeSettings{}};
    TweenFixture() {
        installEngine(rt);
        // Arrivals belongs to the tests and is not part of what installEngine sets up, so it is
        // registered here before a test adds it to an object.
        rt.registry().add<Arrivals>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }
    bool loggedErrors() {
        return std::any_of(rt.log().entries().begin(), rt.log().entries().end(),
                           [](const LogEntry& e) { return e.level == LogLevel::Error; });
    }
};

TEST_F(TweenFixture, LinearMoveLandsExactlyAtItsTimeAndCallsBackOnce) {
    SceneObject& coin = rt.createObject("Coin");
    coin.transform().setPosition({1, 2, 3});
    SceneObject& wallet = rt.createObject("Wallet");
    Arrivals& arrivals = wallet.addComponent<Arrivals>();
    moveTo(coin, {{"position", Vec3(11, 2, -7)},
                  {"time", 1.0f},
                  {"easetype", "linear"},
                  {"oncomplete", "Arrived"},
                  {"oncompletetarget", &wallet},
                  {"oncompleteparams", 5}});

    frames(30);
    // Half of the 60 frames gives half of each distance: x is 1 + 10 / 2 = 6 and z is 3 - 10 / 2 =
    // -2.
    EXPECT_NEAR(coin.transform().position().x, 6, 1e-4f);
    EXPECT_NEAR(coin.transform().position().z, -2, 1e-4f);
    frames(29);
    EXPECT_LT(coin.transform().position().x, 11);
    EXPECT_TRUE(arrivals.calls.empty());
    frames(1);
    EXPECT_EQ(coin.transform().position(), Vec3(11, 2, -7)) << "exactly, at 60 frames of 1/60 s";
    EXPECT_EQ(arrivals.calls, std::vector<std::string>{"Arrived 5"});
    // Extra frames after the end: a finished tween must be gone from the system and must not call
    // a second time.
    frames(10);
    EXPECT_EQ(arrivals.calls.size(), 1u);
    EXPECT_EQ(rt.system<engine::TweenSystem>().count(coin), 0);
    EXPECT_FALSE(loggedErrors());
}

TEST_F(TweenFixture, StartValueIsReadWhenTheDelayEnds) {
    SceneObject& o = rt.createObject("Sign");
    o.addComponent<Arrivals>();
    // One axis only, local; the completion goes to the tweened object by default.
    moveTo(o, {{"y", 10},
               {"time", 0.5f},
               {"delay", 0.5f},
               {"islocal", true},
               {"easetype", "linear"},
               {"oncomplete", "Landed"}});
    // The delay lasts 30 frames. The object is moved at frame 15 and checked at frame 29, still
    // inside the delay; 16 more frames reach 45, half way through the 30-frame move. From y = 2 to
    // 10 that is 6, where a start value read at creation would give 5.
    frames(15);
    o.transform().setLocalPosition({4, 2, 1});  // moved by the game during the delay
    frames(14);
    EXPECT_EQ(o.transform().localPosition(), Vec3(4, 2, 1)) << "nothing moves during the delay";
    frames(16);
    EXPECT_NEAR(o.transform().localPosition().y, 6, 1e-4f) << "half way from where it was when the delay ended";
    EXPECT_EQ(o.transform().localPosition().x, 4);
    EXPECT_EQ(o.transform().localPosition().z, 1);
    frames(15);
    EXPECT_EQ(o.transform().localPosition(), Vec3(4, 10, 1));
    EXPECT_EQ(o.getComponent<Arrivals>()->calls, std::vector<std::string>{"Landed"});
}

TEST_F(TweenFixture, EaseCurvesEndOnTheTarget) {
    struct Case {
        const char* ease;
        bool overshoots, undershoots;
    } cases[] = {
        {"linear", false, false},
        {"easeOutBack", true, false},
        {"easeInBack", false, true},
        {"easeOutBounce", false, false},
    };
    for (const Case& k : cases) {
        SceneObject& o = rt.createObject(k.ease);
        scaleTo(o, {{"scale", Vec3(3, 3, 3)}, {"time", 0.5f}, {"easetype", k.ease}});
        // Both extremes begin at the starting scale of 1 and are sampled over 29 frames, leaving
        // the last frame for the exact check. Going above 3 counts as overshoot and below 1 as
        // undershoot, with a margin of 0.001 for rounding.
        float lo = 1, hi = 1;
        for (int i = 0; i < 29; ++i) {
            rt.frame(kDt);
            lo = std::min(lo, o.transform().localScale().x);
            hi = std::max(hi, o.transform().localScale().x);
        }
        EXPECT_NE(o.transform().localScale().x, 3.0f) << k.ease << ": not there before the time is up";
        rt.frame(kDt);
        EXPECT_EQ(o.transform().localScale(), Vec3(3, 3, 3)) << k.ease;
        EXPECT_EQ(hi > 3.001f, k.overshoots) << k.ease << " peak " << hi;
        EXPECT_EQ(lo < 0.999f, k.undershoots) << k.ease << " low " << lo;
    }
    EXPECT_FALSE(loggedErrors());
}

TEST_F(TweenFixture, TimeScaleZeroFreezesTweens) {
    SceneObject& o = rt.createObject("Bar");
    moveTo(o, {{"x", 10}, {"time", 1}, {"easetype", "linear"}});
    frames(30);
    const Vec3 halfway = o.transform().position();
    rt.time().timeScale = 0;
    // These 100 frames must not use up any of the tween's time: it still ends on its 60th unfrozen
    // frame, 30 before the pause and 30 after.
    frames(100);
    EXPECT_EQ(o.transform().position(), halfway);
    rt.time().timeScale = 1;
    frames(29);
    EXPECT_LT(o.transform().position().x, 10);
    frames(1);
    EXPECT_EQ(o.transform().position().x, 10);
}

TEST_F(TweenFixture, StoppedReplacedOrDestroyedTweensDropTheirCall) {
    SceneObject& wallet = rt.createObject("Wallet");
    Arrivals& arrivals = wallet.addComponent<Arrivals>();
    const TweenArgs toWallet = {
        {"x", 5}, {"time", 0.5f}, {"oncomplete", "Arrived"}, {"oncompletetarget", &wallet}, {"oncompleteparams", 1}};

    SceneObject& destroyed = rt.createObject("Destroyed");
    moveTo(destroyed, toWallet);
    SceneObject& stopped = rt.createObject("Stopped");
    moveTo(stopped, toWallet);
    SceneObject& orphaned = rt.createObject("Orphaned");
    SceneObject& gone = rt.createObject("GoneTarget");
    gone.addComponent<Arrivals>();
    // Here the receiver is destroyed and not the moving object, so the move must still reach 5
    // while its call is dropped without an error.
    moveTo(orphaned, {{"x", 5}, {"time", 0.5f}, {"oncomplete", "Landed"}, {"oncompletetarget", &gone}});
    // A second move that starts takes over; the first one's call never comes.
    SceneObject& replaced = rt.createObject("Replaced");
    moveTo(replaced, toWallet);
    moveTo(replaced, {{"x", -5},
                      {"time", 0.5f},
                      {"delay", 0.25f},
                      {"easetype", "linear"},
                      {"oncomplete", "Arrived"},
                      {"oncompletetarget", &wallet},
                      {"oncompleteparams", 2}});

    // At frame 10 all the moves are under way except the delayed one. That one starts at frame 15,
    // before the first move of the same object would end at frame 30, and finishes at frame 45,
    // well inside the 70 frames run in total.
    frames(10);
    rt.destroy(destroyed);
    rt.destroy(gone);
    stopTweens(stopped);
    frames(60);
    EXPECT_EQ(arrivals.calls, std::vector<std::string>{"Arrived 2"});
    EXPECT_EQ(replaced.transform().position().x, -5);
    EXPECT_LT(stopped.transform().position().x, 5);
    EXPECT_EQ(orphaned.transform().position().x, 5);
    EXPECT_FALSE(loggedErrors());
}

TEST_F(TweenFixture, BadArgumentsAreLoggedNotThrown) {
    SceneObject& o = rt.createObject("Coin");
    moveTo(o, {{"time", 1}});  // no target
    moveTo(o, {{"x", 1}, {"easetype", "wobbly"}, {"speed", 3}});
    EXPECT_EQ(rt.system<engine::TweenSystem>().count(o), 1) << "the second still runs, with the default curve";
    const auto& entries = rt.log().entries();
    // One entry comes from the first call and two from the second, which reports the unknown curve
    // and the unknown argument separately and still starts its tween.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_NE(entries[0].text.find("moveTo of Coin: no target"), std::string::npos) << entries[0].text;
    EXPECT_NE(entries[1].text.find("\"easetype\""), std::string::npos) << entries[1].text;
    EXPECT_NE(entries[2].text.find("unknown argument \"speed\""), std::string::npos) << entries[2].text;
}

TEST_F(TweenFixture, CoinIconFliesToABarOnTheCanvas) {
    rt.setScreenSize(1920, 1080);
    SceneObject& canvas = rt.createObject("Canvas");
    canvas.addComponent<UiRect>();
    canvas.addComponent<Canvas>();
    SceneObject& bar = rt.createObject("CoinBar", &canvas);
    UiRect& barRect = bar.addComponent<UiRect>();
    barRect.anchorMin = barRect.anchorMax = barRect.pivot = {1, 1};
    barRect.anchoredPosition = {-20, -20};
    barRect.sizeDelta = {200, 40};
    SceneObject& coin = rt.createObject("Coin", &canvas);
    UiRect& coinRect = coin.addComponent<UiRect>();
    coinRect.sizeDelta = {32, 32};
    // Runs a frame before the bar's position is read, so that the layout has placed it.
    rt.frame(kDt);

    const Vec3 target = bar.transform().position();  // the bar's pivot, in pixels
    moveTo(coin, {{"position", target}, {"time", 0.5f}, {"easetype", "easeInBack"}});
    scaleTo(coin, {{"scale", Vec3(0.5f, 0.5f, 1)}, {"time", 0.5f}});
    frames(30);
    const Rect r = coinRect.screenRect();
    // The canvas is 1280 x 720 units on a 1920 x 1080 screen, so a unit is 1.5 pixels and the
    // bar's offset of 20 units becomes 30. The coin's width is 32 * 1.5 * 0.5 = 24 pixels.
    EXPECT_NEAR(r.x + r.width / 2, 1920 - 30, 1e-2f);
    EXPECT_NEAR(r.y + r.height / 2, 1080 - 30, 1e-2f);
    EXPECT_NEAR(r.width, 32 * 1.5f * 0.5f, 1e-3f) << "scaled about its pivot";
    // In canvas units, from the canvas centre (1280 x 720 units).
    EXPECT_NEAR(coinRect.anchoredPosition.get().x, 640 - 20, 1e-2f);
    // Moving by pixel position must also update the rect's own anchored position, here 360 - 20 =
    // 340 units up from the centre.
    EXPECT_NEAR(coinRect.anchoredPosition.get().y, 360 - 20, 1e-2f);
}

}  // namespace
}  // namespace engine
