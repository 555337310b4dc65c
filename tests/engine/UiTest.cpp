/*
 * Drives the engine's UI through a real Runtime and checks what comes out: pixel rects, hit tests,
 * pointer events, button and slider actions, the draw list and the element report. Most tests
 * build a small scene in code or from JSON, feed mouse or touch state into Input, and run frames
 * so that UiSystem turns that state into events. Small helper components write down what reached
 * them, and the tests compare the recorded strings. The pointer log goes through one static
 * pointer, which the fixture aims at its own list for the length of a test. Rects have their
 * origin at the lower left with y up, except in the report, which counts down from the top.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

#include <cmath>
#include <functional>

namespace engine {
namespace {

// Step handed to rt.frame throughout. The tests reason in numbers of frames, not in elapsed time.
constexpr float kDt = 1.0f / 60;

// Takes pointer events and writes them down as "<handler>:<kind> press=<obj> over=<obj>".
class PointerLog : public Component {
    WHEELIE_COMPONENT(PointerLog)
public:
    // Static so that several logs in one scene write into a single list, which keeps the order of
    // events across objects. While it is null nothing is listed, though lastDelta and lastPointer
    // are still updated.
    static inline std::vector<std::string>* sink = nullptr;
    // Overwritten by every event, so after a press, drag and release these hold the values of the
    // release.
    Vec2 lastDelta{0, 0};
    int lastPointer = 0;

    bool handlesPointer() const override { return true; }
    void onPointerDown(const PointerEvent& e) override { note("down", e); }
    void onPointerDrag(const PointerEvent& e) override { note("drag", e); }
    void onPointerUp(const PointerEvent& e) override { note("up", e); }

private:
    // The three handlers share this, so their lines have one format. A null press or current
    // target is written as "-", which is how a pointer over empty screen shows up in the expected
    // strings.
    void note(const char* kind, const PointerEvent& e) {
        lastDelta = e.delta;
        lastPointer = e.pointerId;
        if (sink)
            sink->push_back(object().name + ":" + kind + " press=" + (e.pressTarget ? e.pressTarget->name : "-") +
                            " over=" + (e.currentTarget ? e.currentTarget->name : "-"));
    }
};

// A game-side target for button actions.
class Tally : public Component {
    WHEELIE_COMPONENT(Tally)
public:
    std::vector<std::string> calls;
    void Add(int n) { calls.push_back("Add " + std::to_string(n)); }
    void Ping() { calls.push_back("Ping"); }
    // Writes the value as rounded tenths, so 2.5 becomes "Level 25". That lets the tests compare
    // whole strings without depending on how a float is printed.
    void Level(float v) { calls.push_back("Level " + std::to_string(static_cast<int>(std::lround(v * 10)))); }
    // The names given here are the ones scene JSON uses in an action's "method" entry, so renaming
    // one means changing the scenes below as well.
    static void reflect(TypeBuilder<Tally>& t) {
        t.method("Add", &Tally::Add).method("Ping", &Tally::Ping).method("Level", &Tally::Level);
    }
};

// Compares within a thousandth of a pixel, since scaled layouts go through float arithmetic. The
// label is printed with each failing side to tell which table row it came from.
void expectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// Notes the screen position of its object as its first start and update see it.
class FirstLook : public Component {
    WHEELIE_COMPONENT(FirstLook)
public:
    // Both begin at a value the test does not expect, so a callback that never ran fails the
    // comparison instead of passing by accident.
    Vec3 atStart{-1}, atFirstUpdate{-1};
    bool updated = false;
    void onStart() override { atStart = transform().position(); }
    void onUpdate() override {
        // The flag keeps the first reading: later frames must not replace a wrong first position
        // with a corrected one.
        if (!updated) atFirstUpdate = transform().position();
        updated = true;
    }
};

// Base for the tests that need a running engine. GoogleTest constructs it anew for each test, so
// scene, input state and event list do not carry over. The screen is 1280 x 720 until a test sets
// another size, and many expected numbers below rely on that.
struct UiFixture : ::testing::Test {
    Runtime rt{RuntimeSettings{}};
    std::vector<std::string> events;

    UiFixture() {
        installEngine(rt);
        // Registered so that scene JSON can name the type as "Tally". The other helper components
        // are only added from code.
        rt.registry().add<Tally>();
        PointerLog::sink = &events;
    }
    // The static pointer outlives the fixture while the list does not. Clearing it here, before
    // the members are destroyed, leaves no dangling pointer for the next test or for anything that
    // happens while the Runtime is torn down.
    ~UiFixture() override { PointerLog::sink = nullptr; }

    // Makes a root object with a rect and a Canvas. A higher sortOrder puts the whole canvas, with
    // everything under it, above the lower ones for both drawing and hits.
    SceneObject& canvas(const std::string& name, int sortOrder = 0) {
        SceneObject& o = rt.createObject(name);
        o.addComponent<UiRect>();
        o.addComponent<Canvas>().sortOrder = sortOrder;
        return o;
    }
    // Makes a child with full control of its rect. Position and size are in canvas units, not
    // pixels. The size is added to the area between the anchors: with equal anchors it is the size
    // itself, with stretched anchors zero fills the area and a negative value insets it.
    SceneObject& node(const std::string& name, SceneObject& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                      Vec2 position, Vec2 size) {
        SceneObject& o = rt.createObject(name, &parent);
        UiRect& r = o.addComponent<UiRect>();
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return o;
    }
    // A centred box with an image that takes hits.
    SceneObject& box(const std::string& name, SceneObject& parent, Vec2 position, Vec2 size) {
        // All anchors and the pivot sit in the middle, so the position is the offset between the
        // two centres. A 200 x 200 box at {0, 0} on the default screen covers x 540..740 and y
        // 260..460.
        SceneObject& o = node(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
        o.addComponent<UiImage>();
        return o;
    }
    // Often called straight after an edit with no frame in between, so the tests using it also
    // require screenRect to take pending changes into account.
    Rect rectOf(SceneObject& o) { return o.getComponent<UiRect>()->screenRect(); }

    // Sets position and button before running exactly one frame, so that frame sees both together.
    // A press or release comes from the button differing from the previous call; the same state at
    // a new position is a drag.
    void mouse(Vec2 at, bool down) {
        rt.system<engine::Input>().setMousePosition(at);
        rt.system<engine::Input>().setMouseButton(0, down);
        rt.frame(kDt);
    }
    // Takes two frames, one for the press and one for the release. Both are at the same point, so
    // no drag lies between them.
    void tap(Vec2 at) {
        mouse(at, true);
        mouse(at, false);
    }
};

// ---- layout ---------------------------------------------------------------------------------

// A HUD script that follows a marker's screen position from its first frame (the wallet does)
// must not see the unplaced origin, or the panel slides in from the bottom at every ride start.
TEST_F(UiFixture, ComponentsSeeTheLaidOutScreenFromTheirFirstStart) {
    SceneObject& root = canvas("Hud");
    // Anchor and pivot are the top left corner, so the pivot lands at x = 0 + 20 and y = 720 - 20
    // = 700.
    SceneObject& marker = node("Marker", root, {0, 1}, {0, 1}, {0, 1}, {20, -20}, {190, 64});
    FirstLook& look = marker.addComponent<FirstLook>();
    // A single frame has to cover both the start and the first update; a second one would hide a
    // layout that comes a frame late.
    rt.frame(kDt);
    EXPECT_EQ(look.atStart, Vec3(20, 700, 0));
    EXPECT_EQ(look.atFirstUpdate, Vec3(20, 700, 0));
}

// The scale is (w / 1280)^(1 - match) x (h / 720)^match. At 2560 x 720 the ratios are 2 and 1, so
// a match of 0.5 gives the square root of 2, where a plain average would give 1.5. At 640 x 1440
// the ratios 0.5 and 2 cancel out to 1.
TEST(CanvasScale, BlendsWidthAndHeightInLogSpace) {
    struct Case {
        int w, h;
        float match, expected;
    } cases[] = {
        {1280, 720, 0.5f, 1.0f}, {1920, 1080, 0.5f, 1.5f},           {2560, 720, 0.0f, 2.0f},
        {2560, 720, 1.0f, 1.0f}, {2560, 720, 0.5f, std::sqrt(2.0f)}, {640, 1440, 0.5f, 1.0f},
    };
    Canvas c;  // reference 1280 x 720
    for (const Case& k : cases) {
        // The same canvas serves all rows, so scaleFactor has to use the current match value and
        // not one kept from an earlier call. No Runtime is needed for this calculation.
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.scaleFactor(k.w, k.h), k.expected, 1e-5f) << k.w << "x" << k.h << " match " << k.match;
    }
}

// Expanding, the whole reference size fits: the scale is the smaller of the two ratios, so the
// canvas is never narrower or shorter than the reference, whatever the screen's shape.
TEST(CanvasScale, ExpandFitsTheWholeReference) {
    // The rows cover both outcomes. 2560 x 1080 has ratios 2.67 and 1.5, so the height decides;
    // 907 x 1500 has 0.945 and 2.08, so the width does. 907 x 680 is nearly the reference shape,
    // and the height wins by a hair.
    struct Case {
        int w, h;
        float expected;
    } cases[] = {{960, 720, 1.0f},   {907, 680, 680.0f / 720}, {1280, 720, 1.0f},
                 {2560, 1080, 1.5f}, {3840, 2160, 3.0f},       {907, 1500, 907.0f / 960}};
    Canvas c;
    c.referenceResolution = {960, 720};
    c.expand = true;
    c.matchWidthOrHeight = 0;  // not used when expanding
    for (const Case& k : cases) EXPECT_NEAR(c.scaleFactor(k.w, k.h), k.expected, 1e-5f) << k.w << "x" << k.h;
}

// The arrows move to the nearest control ahead, in line before off to the side; nothing level
// with the focus or behind it counts, and the first focus of a screen is its top left control.
TEST(UiNavigation, NearestAheadPrefersControlsInLine) {
    const Rect from{100, 100, 40, 20};  // centre (120, 110), y up
    // Distances are taken between centres: (120, 50), (180, 70), (320, 110) and (120, 170). The
    // functions return an index into this list, so the order of the entries matters to the
    // expectations.
    const std::vector<Rect> cs = {
        {100, 40, 40, 20},   // 0: straight below, 60 away
        {160, 60, 40, 20},   // 1: below and to the right, 40 down, 60 across
        {300, 100, 40, 20},  // 2: level, far right
        {100, 160, 40, 20},  // 3: straight above
    };
    // The cost of a candidate is its distance ahead plus twice its distance to the side. Going
    // down, rect 0 costs 60 and rect 1 costs 40 + 120 = 160.
    EXPECT_EQ(nearestInDirection(from, cs, {0, -1}), 0) << "60 in line beats 40 + 2 x 60 across";
    EXPECT_EQ(nearestInDirection(from, cs, {1, 0}), 1) << "60 + 2 x 40 beats 200 in line";
    // Rect 3 is the only one above the focus: 0 and 1 lie below and 2 is level with it.
    EXPECT_EQ(nearestInDirection(from, cs, {0, 1}), 3);
    // Rects 0 and 3 share the focus's x, which does not count as ahead, so -1 reports that there
    // is nowhere to go.
    EXPECT_EQ(nearestInDirection(from, cs, {-1, 0}), -1) << "nothing to the left";
    EXPECT_EQ(nearestInDirection(from, {}, {0, 1}), -1);
    EXPECT_EQ(topLeftmost(cs), 3);
    EXPECT_EQ(topLeftmost({{50, 100, 10, 10}, {10, 100.5f, 10, 10}, {0, 20, 10, 10}}), 1)
        << "level within a pixel: the left one";
    // An empty list gives -1 here too, so a caller has to check before using the result as an
    // index.
    EXPECT_EQ(topLeftmost({}), -1);
}

// The rules behind the table: size = anchor area + sizeDelta; the pivot point = the anchor area's
// lower left + pivot x area size + position; the rect's corner = pivot point - pivot x size. For
// the top bar the pivot point is (640, 720 - 10) and the size 1240 x 60, so the corner is (640 -
// 620, 710 - 60) = (20, 650). The result is then multiplied by the canvas scale.
TEST_F(UiFixture, AnchorsPivotAndSizeLayOutInTheParentRect) {
    struct Case {
        const char* what;
        int screenW, screenH;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;  // pixels
    } cases[] = {
        {"stretch", 1280, 720, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1280, 720}},
        {"stretch, inset", 1280, 720, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 1260, 680}},
        {"stretch, inset, moved", 1280, 720, {0, 0}, {1, 1}, {0.5f, 0.5f}, {5, -5}, {-20, -40}, {15, 15, 1260, 680}},
        {"lower left corner", 1280, 720, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"upper right corner", 1280, 720, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1170, 650, 100, 50}},
        {"centre", 1280, 720, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {540, 310, 200, 100}},
        {"centre, lower right pivot",
         1280,
         720,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {1, 0},
         {0, 0},
         {200, 100},
         {440, 360, 200, 100}},
        {"top bar", 1280, 720, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-40, 60}, {20, 650, 1240, 60}},
        // The pivot of a stretched rect picks its reference point inside the anchor area.
        {"stretch, pivot in the corner", 1280, 720, {0.25f, 0}, {0.75f, 1}, {0, 0}, {0, 0}, {0, 0}, {320, 0, 640, 720}},
        // 1.5 pixels per canvas unit: the same layout, bigger.
        {"upper right corner, 1080p", 1920, 1080, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1755, 975, 150, 75}},
        {"centre, 1080p",
         1920,
         1080,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {810, 465, 300, 150}},
        {"top bar, 1080p", 1920, 1080, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-40, 60}, {30, 975, 1860, 90}},
    };
    SceneObject& root = canvas("Canvas");
    // The empty geometry is a placeholder; each row below writes all five values.
    SceneObject& o = node("Box", root, {}, {}, {}, {}, {});
    UiRect& r = *o.getComponent<UiRect>();
    // One object goes through all rows without a frame being run, so the test also proves that new
    // fields and a new screen size are picked up when the rect is read.
    for (const Case& k : cases) {
        rt.setScreenSize(k.screenW, k.screenH);
        r.anchorMin = k.anchorMin;
        r.anchorMax = k.anchorMax;
        r.pivot = k.pivot;
        r.setAnchoredPosition(k.position);
        r.sizeDelta = k.size;
        expectRect(r.screenRect(), k.expected, k.what);
        // Dividing by the width alone is enough because both screen sizes in the table have the
        // reference's 16:9 shape, giving 1 or 1.5.
        const float sf = static_cast<float>(k.screenW) / 1280.0f;
        EXPECT_NEAR(r.size().x, k.expected.width / sf, 1e-3f) << k.what << ": size is in canvas units";
    }
}

TEST_F(UiFixture, ChildrenLayOutInTheirParentAndFollowItsScale) {
    SceneObject& root = canvas("Canvas");
    SceneObject& panel = node("Panel", root, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200});
    // The panel covers (100, 100) to (500, 300), so its centre is (300, 200). Ten to the right and
    // half the icon's size back gives (285, 175).
    SceneObject& icon = node("Icon", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 0}, {50, 50});
    // The anchors span the full width but no height, so the width comes from the panel (400 + 0)
    // and the height from sizeDelta alone (0 + 20).
    SceneObject& strip = node("Strip", panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 20});
    expectRect(rectOf(icon), {285, 175, 50, 50}, "centred in the panel, moved right");
    expectRect(rectOf(strip), {100, 100, 400, 20}, "along the panel's bottom edge");

    // Scaling the panel scales its subtree about the panel's pivot.
    panel.transform().setLocalScale({2, 2, 1});
    expectRect(rectOf(panel), {100, 100, 800, 400}, "scaled panel");
    // The icon's corner was (185, 75) away from the panel's pivot at (100, 100). Doubled, that is
    // (370, 150), hence (470, 250).
    expectRect(rectOf(icon), {470, 250, 100, 100}, "icon of the scaled panel");

    // At 1080p everything is 1.5 times bigger, the corner stays put.
    panel.transform().setLocalScale({1, 1, 1});
    rt.setScreenSize(1920, 1080);
    // The unscaled corner (285, 175) times 1.5.
    expectRect(rectOf(icon), {427.5f, 262.5f, 75, 75}, "icon at 1080p");
}

// Checks the link between UiRect and Transform in both directions: layout writes the Transform,
// and a Transform moved by game code is turned back into an anchoredPosition.
TEST_F(UiFixture, TransformTracksTheLayoutAndMovingItMovesTheRect) {
    rt.setScreenSize(1920, 1080);
    SceneObject& root = canvas("Canvas");
    SceneObject& bar = node("Bar", root, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 40});
    UiRect& r = *bar.getComponent<UiRect>();
    // Runs the layout that places the Transform, which is read directly below without asking the
    // rect first.
    rt.frame(kDt);
    // World position of a UI object = its pivot in pixels.
    const Vec3 p = bar.transform().position();
    // The 20 unit margin is 30 pixels at a scale of 1.5, and the pivot is the bar's upper right
    // corner.
    EXPECT_NEAR(p.x, 1920 - 30, 1e-3f);
    EXPECT_NEAR(p.y, 1080 - 30, 1e-3f);

    // Game code moves the Transform: the rect goes there, in canvas units.
    bar.transform().setPosition({960, 540, 0});
    const Rect s = r.screenRect();
    // With the pivot at (1, 1) it is the right and top edges that land on the new position, not
    // the corner at x and y.
    EXPECT_NEAR(s.x + s.width, 960, 1e-3f);
    EXPECT_NEAR(s.y + s.height, 540, 1e-3f);
    // The offset from the anchor at (1920, 1080) is (-960, -540) pixels, which divided by 1.5
    // gives (-640, -360) units.
    EXPECT_NEAR(r.anchoredPosition.get().x, -640, 1e-3f);
    EXPECT_NEAR(r.anchoredPosition.get().y, -360, 1e-3f);

    // And an explicit anchoredPosition wins over a Transform moved in the same frame.
    bar.transform().setPosition({0, 0, 0});
    r.setAnchoredPosition({-20, -20});
    // The margin of 30 plus the bar's 300 x 60 pixels, taken from the upper right corner.
    expectRect(r.screenRect(), {1920 - 330, 1080 - 90, 300, 60}, "back in the corner");
}

// The local point is (screen - pivot) / scale. For the rect's centre that is (810 - 960, 615 -
// 540) / 1.5 = (-100, 50). Points outside the rect succeed as well, so a true result does not mean
// the point is inside.
TEST_F(UiFixture, ScreenPointToLocalIsRelativeToThePivot) {
    rt.setScreenSize(1920, 1080);
    SceneObject& root = canvas("Canvas");
    // Lower right pivot at the screen centre (960, 540); 200 x 100 units = 300 x 150 pixels.
    SceneObject& o = node("Pad", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {0, 0}, {200, 100});
    const UiRect& r = *o.getComponent<UiRect>();
    struct Case {
        Vec2 screen, local;
    } cases[] = {
        {{960, 540}, {0, 0}},       // the pivot
        {{660, 540}, {-200, 0}},    // lower left corner
        {{960, 690}, {0, 100}},     // upper right corner
        {{810, 615}, {-100, 50}},   // centre
        {{1110, 450}, {100, -60}},  // outside still maps
    };
    for (const Case& k : cases) {
        Vec2 local{};
        // An assertion, because the local point means nothing when the call fails.
        ASSERT_TRUE(rt.system<engine::UiSystem>().screenPointToLocal(r, k.screen, local));
        EXPECT_NEAR(local.x, k.local.x, 1e-3f) << k.screen.x << "," << k.screen.y;
        EXPECT_NEAR(local.y, k.local.y, 1e-3f) << k.screen.x << "," << k.screen.y;
    }
    SceneObject& loose = rt.createObject("NoCanvas");
    // A rect with no canvas above it has no scale to convert with, so the call returns false
    // instead of a made-up point.
    const UiRect& orphan = loose.addComponent<UiRect>();
    Vec2 local{};
    EXPECT_FALSE(rt.system<engine::UiSystem>().screenPointToLocal(orphan, {10, 10}, local));
}

// ---- pointers -----------------------------------------------------------------------------

TEST_F(UiFixture, TopmostGraphicWinsByCanvasOrderThenHierarchyOrder) {
    // Created first but sorted on top.
    SceneObject& hud = canvas("Hud", 1);
    // Covers the lower left 200 x 200 pixels, which Back covers too, so at (100, 100) the canvas
    // order has to decide.
    SceneObject& corner = node("Corner", hud, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200});
    corner.addComponent<UiImage>();
    corner.addComponent<PointerLog>();

    SceneObject& menu = canvas("Menu", 0);
    SceneObject& back = node("Back", menu, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back.addComponent<UiImage>();
    back.addComponent<PointerLog>();
    SceneObject& front = box("Front", back, {0, 0}, {300, 300});
    front.addComponent<PointerLog>();

    tap({640, 360});   // Front is later in the hierarchy than Back
    tap({100, 100});   // Corner's canvas sorts above Menu
    tap({1000, 100});  // only Back
    // Each tap leaves exactly two lines. The graphics lying underneath get nothing, although they
    // have handlers of their own.
    EXPECT_EQ(events,
              (std::vector<std::string>{"Front:down press=Front over=Front", "Front:up press=Front over=Front",
                                        "Corner:down press=Corner over=Corner", "Corner:up press=Corner over=Corner",
                                        "Back:down press=Back over=Back", "Back:up press=Back over=Back"}));

    // The sort order is read each time.
    hud.getComponent<Canvas>()->sortOrder = -1;
    // No frame runs after the change. With Hud now below Menu, the point that hit Corner before
    // gives Back.
    EXPECT_EQ(rt.system<engine::UiSystem>().raycast({100, 100}), &back);
}

// A press looks for its handler from the hit graphic upwards. The handler found then keeps the
// drags and the release of that pointer wherever it goes, while the press target stays the graphic
// first hit.
TEST_F(UiFixture, AncestorHandlerKeepsDragsAndUpOfItsPress) {
    SceneObject& root = canvas("Canvas");
    // Centred at (640 - 400, 360 - 200) = (240, 160), with the knob in its middle and therefore
    // the topmost graphic at that point.
    SceneObject& stick = box("Stick", root, {-400, -200}, {300, 300});
    SceneObject& knob = box("Knob", stick, {0, 0}, {100, 100});
    stick.addComponent<PointerLog>();
    // A handler that is switched off is passed over.
    knob.addComponent<PointerLog>().setEnabled(false);
    SceneObject& label = node("Label", knob, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    label.addComponent<UiText>().text = "GO";  // texts take no hits by default
    SceneObject& button = box("Button", root, {400, 0}, {200, 100});
    button.addComponent<PointerLog>();

    const Vec2 knobCentre{240, 160};
    mouse(knobCentre, true);
    mouse(knobCentre, true);  // held still: no drag
    // Moves to (270, 150), still within the knob's 190..290 by 110..210, so the drag reports Knob
    // as the object under the pointer.
    mouse(knobCentre + Vec2(30, -10), true);
    // A finger taps the button while the mouse is still down on the stick.
    rt.system<engine::Input>().setTouch(0, {1040, 360}, true);
    // The mouse stays still during the two touch frames, so the stick must get no drag from them.
    rt.frame(kDt);
    rt.system<engine::Input>().setTouch(0, {1040, 360}, false);
    rt.frame(kDt);
    mouse({900, 700}, true);  // dragged off the stick entirely
    mouse({900, 700}, false);

    // The button's two lines stand between the two stick drags: each pointer has its own press,
    // and the finger's release does not end the mouse's. At (900, 700) there is no graphic, hence
    // "over=-" while the press target remains.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "Stick:down press=Knob over=Knob",
                          "Stick:drag press=Knob over=Knob",
                          "Button:down press=Button over=Button",
                          "Button:up press=Button over=Button",
                          "Stick:drag press=Knob over=-",
                          "Stick:up press=Knob over=-",
                      }));
    const PointerLog& log = *stick.getComponent<PointerLog>();
    // The mouse has an id of its own, distinct from touch 0, so a handler can tell the two apart.
    EXPECT_EQ(log.lastPointer, UiSystem::kMousePointer);
    EXPECT_EQ(button.getComponent<PointerLog>()->lastPointer, 0);
    EXPECT_EQ(stick.getComponent<PointerLog>()->lastDelta, Vec2(0, 0)) << "the up came where the last drag was";
}

// Front lies over Back at the screen centre. Hiding Front by any of the listed means must let the
// hit fall through to Back, and undoing it must bring Front back.
TEST_F(UiFixture, HitsSkipBlockedHiddenAndNonTargetGraphics) {
    SceneObject& root = canvas("Canvas");
    SceneObject& back = box("Back", root, {0, 0}, {600, 600});
    SceneObject& group = node("Group", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    SceneObject& front = box("Front", group, {0, 0}, {200, 200});
    UiImage& image = *front.getComponent<UiImage>();
    CanvasGroup& cg = group.addComponent<CanvasGroup>();
    const Vec2 centre{640, 360};
    // Establishes the starting point; if Front were not hit to begin with, the cases below would
    // prove nothing.
    ASSERT_EQ(rt.system<engine::UiSystem>().raycast(centre), &front);

    // hide(true) applies the obstacle and hide(false) takes it away again, so one scene can serve
    // all rows.
    struct Case {
        const char* what;
        std::function<void(bool)> hide;
    } cases[] = {
        {"group does not block raycasts", [&](bool on) { cg.blocksRaycasts = !on; }},
        {"parent inactive", [&](bool on) { group.setActive(!on); }},
        {"object inactive", [&](bool on) { front.setActive(!on); }},
        {"image disabled", [&](bool on) { image.setEnabled(!on); }},
        {"not a raycast target", [&](bool on) { image.raycastTarget = !on; }},
        {"canvas disabled", [&](bool on) { root.getComponent<Canvas>()->setEnabled(!on); }},
    };
    for (const Case& k : cases) {
        k.hide(true);
        SceneObject* hit = rt.system<engine::UiSystem>().raycast(centre);
        // The canvas holds Back as well, so this is the one row where nothing is left to hit.
        const bool canvasOff = std::string(k.what) == "canvas disabled";
        EXPECT_EQ(hit, canvasOff ? nullptr : &back) << k.what;
        k.hide(false);
        // Also keeps the rows independent, as an obstacle left in place would distort the
        // following ones.
        EXPECT_EQ(rt.system<engine::UiSystem>().raycast(centre), &front) << k.what << " undone";
    }
    // A disabled group has no say.
    cg.blocksRaycasts = false;
    cg.setEnabled(false);
    EXPECT_EQ(rt.system<engine::UiSystem>().raycast(centre), &front);
}

TEST_F(UiFixture, HierarchyChangesAreSeenWithoutAnyUiCall) {
    SceneObject& root = canvas("Canvas");
    SceneObject& panel = node("Panel", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    SceneObject& a = box("A", panel, {0, 0}, {200, 200});
    const Vec2 centre{640, 360};
    // Gives the UI a finished layout first, so the later raycasts have to notice that it is out of
    // date.
    rt.frame(kDt);
    ASSERT_EQ(rt.system<engine::UiSystem>().raycast(centre), &a);

    // A plain object (no UI component) put on top, then an image added to it later.
    SceneObject& cover = rt.createObject("Cover");
    cover.transform().setParent(&panel, false);
    cover.addComponent<UiImage>();
    EXPECT_EQ(rt.system<engine::UiSystem>().raycast(centre), &cover) << "fills its parent without a rect";

    // Destroyed: the next layout must not follow it.
    rt.destroy(cover);
    // The frame matters: it lays out after the object is gone, when a kept pointer to it would be
    // stale.
    rt.frame(kDt);
    EXPECT_EQ(rt.system<engine::UiSystem>().raycast(centre), &a);

    // Moved out from under the canvas and back (no UI component comes or goes).
    a.transform().setParent(nullptr, false);
    // Outside a canvas A cannot be hit, and Panel has no graphic of its own, so nothing remains.
    EXPECT_EQ(rt.system<engine::UiSystem>().raycast(centre), nullptr);
    a.transform().setParent(&panel, false);
    EXPECT_EQ(rt.system<engine::UiSystem>().raycast(centre), &a);
}

// The layout after idle frames lays out again only what changed; whatever the change, the rects
// must come out exactly as a layout of the whole UI gives them (a component coming forces one).
TEST(UiLayout, AnEditAfterIdleFramesGivesTheRectsOfAFreshLayout) {
    // A complete UI with its own Runtime, so two identical copies can live side by side and differ
    // only in how they are laid out.
    struct Ui {
        Runtime rt{RuntimeSettings{}};
        SceneObject* canvas = nullptr;
        std::vector<SceneObject*> nodes;  // Left, Left/Icon, Left/Icon/Dot, Right, Right/Plain, Right/Plain/Label
        Ui() {
            installEngine(rt);
            canvas = &rt.createObject("Canvas");
            canvas->addComponent<UiRect>();
            canvas->addComponent<Canvas>();
            // Puts both anchors on one point, so position and size are plain offsets in the
            // parent. The pivot keeps its default. Nodes are stored in the order of the calls, and
            // the edits below address them by that index.
            auto add = [&](const char* name, SceneObject* parent, Vec2 anchor, Vec2 position, Vec2 size) {
                SceneObject& o = rt.createObject(name, parent);
                UiRect& r = o.addComponent<UiRect>();
                r.anchorMin = r.anchorMax = anchor;
                r.anchoredPosition = position;
                r.sizeDelta = size;
                o.addComponent<UiImage>();
                nodes.push_back(&o);
                return &o;
            };
            SceneObject* left = add("Left", canvas, {0, 0}, {150, 120}, {300, 200});
            SceneObject* icon = add("Icon", left, {1, 1}, {-20, -20}, {40, 40});
            add("Dot", icon, {0.5f, 0.5f}, {3, 1}, {8, 8});
            SceneObject* right = add("Right", canvas, {1, 0}, {-160, 90}, {320, 180});
            SceneObject& plain = rt.createObject("Plain", right);  // no rect: fills its parent
            nodes.push_back(&plain);
            add("Label", &plain, {0.5f, 0}, {0, 10}, {200, 30});
        }
        // Not for index 4: Plain has no UiRect, so the edits reach it through nodes[4] instead.
        UiRect& rect(size_t i) { return *nodes[i]->getComponent<UiRect>(); }
        // Skips Plain, so five rects come back for six nodes. In a failure message "rect 4" is
        // therefore Label, not Plain.
        std::vector<Rect> rects() {
            std::vector<Rect> out;
            for (SceneObject* o : nodes)
                if (UiRect* r = o->getComponent<UiRect>()) out.push_back(r->screenRect());
            return out;
        }
    };
    using Edit = std::function<void(Ui&)>;
    // Covers the different ways a layout can go out of date: assigned fields, setters, Transform
    // changes, the screen, the canvas settings and reparenting. A new kind of input to the layout
    // deserves a row here.
    const std::pair<const char*, Edit> edits[] = {
        {"a nested anchoredPosition",
         [](Ui& u) {
             u.rect(2).anchoredPosition = {-7, 5};
         }},
        {"a parent's sizeDelta",
         [](Ui& u) {
             u.rect(0).sizeDelta = {420, 90};
         }},
        {"a parent's pivot and anchors",
         [](Ui& u) {
             u.rect(0).pivot = {0, 1}, u.rect(0).anchorMax = {0.5f, 1};
         }},
        {"setAnchoredPosition",
         [](Ui& u) {
             u.rect(3).setAnchoredPosition({-300, 250});
         }},
        {"a parent's scale",
         [](Ui& u) {
             u.nodes[0]->transform().setLocalScale({1.5f, 0.5f, 1});
         }},
        {"a plain object's scale",
         [](Ui& u) {
             u.nodes[4]->transform().setLocalScale({2, 2, 1});
         }},
        {"a Transform moved",
         [](Ui& u) {
             u.nodes[1]->transform().setPosition({500, 400, 0});
         }},
        {"the screen size", [](Ui& u) { u.rt.setScreenSize(1920, 1200); }},
        {"the canvas's match", [](Ui& u) { u.canvas->getComponent<Canvas>()->matchWidthOrHeight = 1; }},
        {"a node moved to another branch", [](Ui& u) { u.nodes[2]->transform().setParent(u.nodes[3], false); }},
    };
    for (const auto& [what, edit] : edits) {
        // A new pair for every edit, so edits do not add up and a failure points to a single
        // cause.
        Ui partial, whole;
        for (Ui* u : {&partial, &whole}) {
            // Several idle frames let both copies settle, so that the edit is the only thing left
            // to lay out.
            for (int i = 0; i < 3; ++i) u->rt.frame(kDt);
            edit(*u);
        }
        // Only this copy gets a new component, which forces its full layout. The group has no rect
        // of its own to change, so any difference below comes from the partial layout.
        whole.canvas->addComponent<CanvasGroup>();
        partial.rt.frame(kDt);
        whole.rt.frame(kDt);
        const std::vector<Rect> a = partial.rects(), b = whole.rects();
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) {
            // Compared for exact equality, not within a tolerance: the partial layout has to
            // produce the same floats as the full one, so that errors cannot build up over many
            // edits.
            EXPECT_EQ(a[i].x, b[i].x) << what << ", rect " << i;
            EXPECT_EQ(a[i].y, b[i].y) << what << ", rect " << i;
            EXPECT_EQ(a[i].width, b[i].width) << what << ", rect " << i;
            EXPECT_EQ(a[i].height, b[i].height) << what << ", rect " << i;
        }
    }
}

// ---- buttons and sliders --------------------------------------------------------------------

const char* kMenuScene = R"({"objects": [
  {"name": "Game", "components": [{"type": "Tally"}]},
  {"name": "Canvas", "components": [{"type": "UiRect"}, {"type": "Canvas"}], "children": [
    {"name": "Pause", "components": [
      {"type": "UiRect", "fields": {"sizeDelta": [200, 80]}},
      {"type": "UiImage"},
      {"type": "UiButton", "fields": {"onClick": [
        {"target": "Game", "component": "Tally", "method": "Add", "arg": 3},
        {"target": "Game", "method": "Ping"}]}}],
     "children": [{"name": "Label", "components": [
        {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "UiText", "fields": {"text": "PAUSE", "raycastTarget": true}}]}]}]}]})";

// Adds the menu scene above to the base fixture. The base constructor runs first and registers
// Tally, which the JSON needs. The three pointers refer to objects owned by the Runtime and hold
// only while those objects exist.
struct ButtonFixture : UiFixture {
    Tally* tally = nullptr;
    SceneObject* pause = nullptr;
    UiButton* button = nullptr;
    ButtonFixture() {
        // Pause sets only its size and so sits at the screen centre, covering x 540..740 and y
        // 320..400. That is why the tests press at (640, 360) and use (100, 100) as a point off
        // the button.
        rt.spawnFromJson(Json::parse(kMenuScene), "menu");
        tally = rt.find("Game")->getComponent<Tally>();
        pause = rt.findPath("Canvas/Pause");
        button = pause->getComponent<UiButton>();
    }
};

TEST_F(ButtonFixture, ScriptedClickRunsTheActionsInOrderOnRelease) {
    // A scripted click goes through the same two steps as a real one: the press in one frame, the
    // release in the next. The actions run on the release, in the order of the onClick list.
    rt.system<engine::UiSystem>().click(*pause);
    rt.frame(kDt);
    EXPECT_TRUE(tally->calls.empty()) << "the press alone is no click";
    rt.frame(kDt);
    EXPECT_EQ(tally->calls, (std::vector<std::string>{"Add 3", "Ping"}));

    // The label child takes the hit; the button above it handles it.
    tally->calls.clear();
    tap({640, 360});
    EXPECT_EQ(tally->calls, (std::vector<std::string>{"Add 3", "Ping"}));

    // Two scripted clicks queue up: one press at a time.
    tally->calls.clear();
    rt.system<engine::UiSystem>().click(*pause);
    rt.system<engine::UiSystem>().click(*pause);
    // Two clicks of two frames each. Every click runs two actions, which makes the four calls
    // expected below.
    for (int i = 0; i < 4; ++i) rt.frame(kDt);
    EXPECT_EQ(tally->calls.size(), 4u);
}

TEST_F(ButtonFixture, NoClickWhenLockedOrReleasedOffTheButton) {
    struct Case {
        const char* what;
        std::function<void(bool)> set;
    } cases[] = {
        {"button not interactable", [&](bool on) { button->interactable = !on; }},
        {"canvas group not interactable",
         [&](bool on) {
             // The group is created the first time and found again afterwards, so set(false)
             // unlocks the same group that set(true) locked.
             CanvasGroup* g = rt.find("Canvas")->getComponent<CanvasGroup>();
             if (!g) g = &rt.find("Canvas")->addComponent<CanvasGroup>();
             g->interactable = !on;
         }},
        {"button object hidden", [&](bool on) { pause->setActive(!on); }},
    };
    for (const Case& k : cases) {
        k.set(true);
        rt.system<engine::UiSystem>().click(*pause);
        // Two frames are what a successful click would need, so an empty list means it was refused
        // and not merely still pending.
        rt.frame(kDt);
        rt.frame(kDt);
        EXPECT_TRUE(tally->calls.empty()) << k.what;
        k.set(false);
    }
    // Pressed on the button, dragged away and let go.
    mouse({640, 360}, true);
    // The release has to be over the button to count, even though the button still owns the press.
    mouse({100, 100}, true);
    mouse({100, 100}, false);
    EXPECT_TRUE(tally->calls.empty());
    // Locked while held down: let go once unlocked is still no click (the press did not count).
    button->interactable = false;
    // The lock is checked at the press, so unlocking before the release does not revive it.
    mouse({640, 360}, true);
    button->interactable = true;
    mouse({640, 360}, false);
    EXPECT_TRUE(tally->calls.empty());
}

// Broken actions must be refused when the scene is loaded, not when the button is first pressed.
TEST_F(UiFixture, ActionTargetsMustBeInTheFile) {
    const char* scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Quit", "components": [{"type": "UiRect"}, {"type": "UiButton", "fields": {"onClick": [
        {"target": "Nowhere", "method": "Quit"}]}}]}]}]})";
    try {
        rt.spawnFromJson(Json::parse(scene), "menu.scene.json");
        // Reached only when no exception was thrown.
        FAIL() << "a missing target must refuse the file";
    } catch (const SceneError& e) {
        const std::string message = e.what();
        // The message carries the name given to spawnFromJson and the path to the offending field.
        // Component 1 is the UiButton, since the UiRect before it is number 0.
        EXPECT_NE(message.find("menu.scene.json: /objects/0/children/0/components/1/fields/onClick"), std::string::npos)
            << message;
        EXPECT_NE(message.find("Nowhere"), std::string::npos) << message;
    }
    // The target exists here, as the button's own object, so the missing "method" is what has to
    // raise the error.
    const char* noMethod = R"({"objects": [{"name": "B", "components": [{"type": "UiButton", "fields": {"onClick": [
        {"target": "B"}]}}]}]})";
    EXPECT_THROW(rt.spawnFromJson(Json::parse(noMethod), "b"), SceneError);
}

TEST_F(UiFixture, SliderClampsFollowsThePointerAndReportsChanges) {
    // The value of 12 lies above maxValue on purpose. Area is inset by 20 units on each side of
    // the slider and Fill stretches across it; the slider shows its value by moving Fill's right
    // anchor. The action has no "arg", so Level receives the slider's value.
    const char* scene = R"({"objects": [
      {"name": "Game", "components": [{"type": "Tally"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Volume", "components": [
          {"type": "UiRect", "fields": {"sizeDelta": [400, 40]}},
          {"type": "UiImage"},
          {"type": "UiSlider", "fields": {"minValue": 0, "maxValue": 10, "value": 12,
             "fillRect": "Canvas/Volume/Area/Fill",
             "onValueChanged": [{"target": "Game", "method": "Level"}]}}],
         "children": [{"name": "Area", "components": [
           {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, 0]}}],
           "children": [{"name": "Fill", "components": [
             {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
             {"type": "UiImage", "fields": {"raycastTarget": false}}]}]}]}]}]})";
    rt.spawnFromJson(Json::parse(scene), "options");
    UiSlider& slider = *rt.findPath("Canvas/Volume")->getComponent<UiSlider>();
    const UiRect& fill = *rt.findPath("Canvas/Volume/Area/Fill")->getComponent<UiRect>();
    Tally& tally = *rt.find("Game")->getComponent<Tally>();
    EXPECT_EQ(slider.value(), 10) << "a loaded value is clamped too";
    // The fill already matches the clamped value before any frame has run.
    EXPECT_EQ(fill.anchorMax.get().x, 1);

    // Starts from 10, so the first three rows change the value and report it. The repeated 3
    // changes nothing and must stay silent, and clamping the loaded value must not have reported
    // either.
    struct Case {
        float set, expected;
    } cases[] = {{-5, 0}, {15, 10}, {3, 3}, {3, 3}};
    for (const Case& k : cases) {
        slider.setValue(k.set);
        EXPECT_EQ(slider.value(), k.expected) << k.set;
        EXPECT_FLOAT_EQ(fill.anchorMax.get().x, k.expected / 10) << k.set;
    }
    EXPECT_EQ(tally.calls, (std::vector<std::string>{"Level 0", "Level 100", "Level 30"})) << "only changes report";

    // The fill area spans x 460..820 of the 1280 wide screen (a 20 unit margin on each side).
    tally.calls.clear();
    // (550 - 460) / 360 = 0.25 of the range 0..10, so 2.5. The press alone sets the value; no drag
    // is needed.
    mouse({550, 360}, true);  // a quarter in
    EXPECT_FLOAT_EQ(slider.value(), 2.5f);
    mouse({2000, 360}, true);  // dragged far past the end
    EXPECT_EQ(slider.value(), 10);
    mouse({2000, 360}, false);
    // The release at the same place adds no third report.
    EXPECT_EQ(tally.calls, (std::vector<std::string>{"Level 25", "Level 100"}));

    slider.interactable = false;
    // The left end of the area would set 0 if the press were accepted.
    mouse({460, 360}, true);
    mouse({460, 360}, false);
    EXPECT_EQ(slider.value(), 10);
}

// ---- drawing and cost -----------------------------------------------------------------------

TEST_F(UiFixture, DrawListIsInDrawOrderWithGroupAlphaAndPixelFonts) {
    rt.setScreenSize(1920, 1080);
    // Created before Hud but sorted above it, so creation order and draw order disagree.
    SceneObject& top = canvas("Top", 5);
    box("Toast", top, {0, 0}, {100, 100}).getComponent<UiImage>()->texture = "toast";
    SceneObject& hud = canvas("Hud", 0);
    // Group alphas multiply down the hierarchy: 0.5 here and 0.5 on Panel give 0.25 for everything
    // inside. The bar's own 0.8 then ends up as 0.2.
    hud.addComponent<CanvasGroup>().alpha = 0.5f;
    SceneObject& panel = node("Panel", hud, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel.addComponent<CanvasGroup>().alpha = 0.5f;
    SceneObject& bar = box("Bar", panel, {0, 0}, {200, 20});
    UiImage& barImage = *bar.getComponent<UiImage>();
    barImage.color = {1, 0, 0, 0.8f};
    barImage.setFillAmount(1.7f);
    barImage.fillMethod = UiImage::Horizontal;
    SceneObject& speed = node("Speed", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 50});
    UiText& text = speed.addComponent<UiText>();
    text.text = "88";
    text.fontSize = 20;
    text.alignment = UiText::Right;
    // A disabled image gives no draw item, and neither do objects without a graphic such as Panel,
    // which leaves three items.
    box("Hidden", panel, {0, 0}, {10, 10}).getComponent<UiImage>()->setEnabled(false);

    const std::vector<UiDrawItem> items = rt.system<engine::UiSystem>().drawList();
    // An assertion, because the lines below index into the list.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Image);
    EXPECT_EQ(items[0].fillAmount, 1) << "clamped when set";
    EXPECT_EQ(items[0].fillMethod, UiImage::Horizontal);
    EXPECT_EQ(items[0].color, (Color{1, 0, 0, 0.2f}));
    expectRect(items[0].rect, {810, 525, 300, 30}, "bar");
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(items[1].text, "88");
    // Font sizes come out in pixels: 20 units x 1.5.
    EXPECT_EQ(items[1].fontSize, 30);
    EXPECT_EQ(items[1].alignment, UiText::Right);
    EXPECT_EQ(items[1].color.a, 0.25f);
    EXPECT_EQ(items[2].texture, "toast") << "the higher sort order draws last";
    // Toast belongs to the other canvas, so Hud's group does not dim it.
    EXPECT_EQ(items[2].color.a, 1);
}

TEST_F(UiFixture, ReportListsActiveElementsInDrawOrderWithTopLeftRects) {
    // 1280 x 720 screen, canvases at their reference size.
    SceneObject& top = canvas("Top", 5);
    box("Toast", top, {0, 0}, {100, 100});
    SceneObject& hud = canvas("Hud", 0);
    SceneObject& go =
        node("Go", hud, {0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 50});  // 10 in, 20 down from the top left
    go.addComponent<UiImage>();
    go.addComponent<UiButton>();
    SceneObject& locked = node("Locked", hud, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Locking the group does not remove Buy from the report; it only turns its "interactable" flag
    // to false.
    locked.addComponent<CanvasGroup>().interactable = false;
    box("Buy", locked, {0, 0}, {60, 20}).addComponent<UiButton>();
    // A slider's own object need not draw; its handle is a separate element.
    node("Volume", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200}, {300, 20}).addComponent<UiSlider>();
    SceneObject& label = node("Label", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40});
    label.addComponent<UiText>().text = "Level 3";
    // This one and the next two must be left out for different reasons: an inactive object, a
    // disabled image, and a rect with nothing on it.
    box("Hidden", hud, {0, 0}, {10, 10}).setActive(false);
    box("Off", hud, {0, 0}, {10, 10}).getComponent<UiImage>()->setEnabled(false);
    node("Layout", hud, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});  // a bare rect: nothing to find

    const Json ui = rt.system<engine::UiSystem>().reportJson();
    std::vector<std::string> names;
    for (const Json& e : ui) names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Go", "Buy", "Volume", "Label", "Toast"})) << "lower sort order first";
    // Read as left, top, width, height, with y counted down from the top of the screen: the same
    // 10 and 20 as in Go's position.
    EXPECT_EQ(ui[0]["rect"], Json::parse("[10, 20, 200, 50]"));
    EXPECT_EQ(ui[0]["interactable"], true);
    EXPECT_EQ(ui[1]["interactable"], false) << "its canvas group forbids presses";
    EXPECT_EQ(ui[2]["interactable"], true);
    // The slider's centre is (640, 160) with y up, so its top edge is at 170 and 720 - 170 = 550
    // from the top.
    EXPECT_EQ(ui[2]["rect"], Json::parse("[490, 550, 300, 20]"));
    EXPECT_EQ(ui[3]["text"], "Level 3");
    // Keys that do not apply are absent rather than null or false, so a reader has to test for
    // them: a plain text has no "interactable", and a button without a text has no "text".
    EXPECT_FALSE(ui[3].contains("interactable"));
    EXPECT_FALSE(ui[0].contains("text"));
    EXPECT_EQ(ui[4]["rect"], Json::parse("[590, 310, 100, 100]"));
}

}  // namespace
}  // namespace engine
