#include "GameFixture.h"

#include "Scripts/FixedTouchField.h"
#include "engine/core/Runtime.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"
#include "kestrelrig/Mobile/Scripts/mobileControls.h"
#include "kestrelrig/Scripts/controlHub.h"
#include "kestrelrig/Scripts/keyboardControls.h"

using engine::Vec2;

struct Controls : GameFixture {
    controlHub* hub = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        load();
        frames(1);
        hub = &component<controlHub>("gameScenario");
    }
    void hold(const char* key, int n) {
        in().setKey(key, true);
        frames(n);
    }
    void release(const char* key) {
        in().setKey(key, false);
        frames(1);
    }
};

TEST_F(Controls, KeyboardThrottleStaysBelowFullThrottleAndKeyTwoReachesIt) {
    hold("W", 60);
    EXPECT_FLOAT_EQ(hub->Vertical, 1.0f / 1.112f);
    EXPECT_LT(hub->Vertical, 0.9f);
    hold("2", 1);
    EXPECT_EQ(hub->Vertical, 1.0f);
    release("2");
    release("W");
    hold("S", 60);
    EXPECT_EQ(hub->Vertical, -1.0f);  // braking passes unchanged
    release("S");
    hold("D", 60);
    EXPECT_EQ(hub->Horizontal, 1.0f);
}

TEST_F(Controls, LeanRampsByATenthPerFrameAndDropsToZero) {
    std::vector<float> seen;
    in().setKey("F", true);
    for (int i = 0; i < 12; ++i) {
        frames(1);
        seen.push_back(hub->VerticalMassShift);
    }
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(seen[i], 0.1f * static_cast<float>(i + 1), 1e-6f) << i;
    EXPECT_EQ(seen[9], 1.0f);
    EXPECT_EQ(seen[11], 1.0f);
    // F and V together: F's step and cap, then V's step and floor.
    in().setKey("V", true);
    frames(1);
    EXPECT_NEAR(hub->VerticalMassShift, 0.9f, 1e-6f);
    in().setKey("F", false);
    in().setKey("V", false);
    frames(1);
    EXPECT_EQ(hub->VerticalMassShift, 0.0f);
    hold("Q", 3);
    EXPECT_NEAR(hub->HorizontalMassShift, -0.3f, 1e-6f);
}

TEST_F(Controls, TogglesAndHeldKeys) {
    hold("Z", 5);  // held for several frames: one toggle
    EXPECT_TRUE(hub->ESPMode);
    release("Z");
    hold("Z", 1);
    EXPECT_FALSE(hub->ESPMode);
    release("Z");

    struct Case {
        const char* key;
        bool controlHub::*flag;
    } held[] = {{"X", &controlHub::rearBrakeOn},
                {"R", &controlHub::restartBike},
                {"Right Shift", &controlHub::fullRestartBike}};
    for (const Case& c : held) {
        hold(c.key, 3);
        EXPECT_TRUE(hub->*c.flag) << c.key;
        release(c.key);
        EXPECT_FALSE(hub->*c.flag) << c.key;
    }
    // The reverse request lasts only the frame in which C went down.
    in().setKey("C", true);
    frames(1);
    EXPECT_TRUE(hub->reverse);
    frames(1);
    EXPECT_FALSE(hub->reverse);
}

struct Touch : Controls {
    void SetUp() override {
        Controls::SetUp();
        // Touch values last only until keyboardControls' next frame: test the touch side alone.
        rt->find("gameScenario")->getComponent<keyboardControls>()->setEnabled(false);
    }
    void pointer(Vec2 p, bool down, int id = 0) {
        in().setTouch(id, p, down);
        frames(1);
    }
};

TEST_F(Touch, RightStickDragSetsThrottleAndSteering) {
    const engine::Rect r = rectOf("Stick");
    const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    pointer(centre, true);
    EXPECT_NEAR(hub->Vertical, 0, 1e-4f);  // a press on "Stick" sets the stick at once
    EXPECT_NEAR(hub->Horizontal, 0, 1e-4f);
    // Top right corner of the background: both axes full, scaled to length 1.
    pointer({r.x + r.width * 0.95f, r.y + r.height * 0.95f}, true);
    EXPECT_NEAR(hub->Vertical, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(hub->Horizontal, std::sqrt(0.5f), 1e-3f);
    pointer({r.x + r.width / 2, r.y + r.height * 0.75f}, true);
    EXPECT_NEAR(hub->Vertical, 0.5f, 1e-3f);
    EXPECT_NEAR(hub->Horizontal, 0.0f, 1e-3f);
    // The knob follows: half the background's size per unit of deflection.
    const Vec2 knob = component<engine::UiRect>("gameScenario/Canvas/TouchControls/Stick/Knob").anchoredPosition;
    EXPECT_NEAR(knob.y, 0.5f * component<engine::UiRect>("gameScenario/Canvas/TouchControls/Stick").size().y / 2, 0.5f);
    pointer({r.x + r.width / 2, r.y + r.height * 0.75f}, false);
    EXPECT_EQ(hub->Vertical, 0.0f);
    EXPECT_EQ(component<engine::UiRect>("gameScenario/Canvas/TouchControls/Stick/Knob").anchoredPosition.get(),
              Vec2(0, 0));
}

TEST_F(Touch, PressOnStickSetsItWithoutMovement) {
    const engine::Rect r = rectOf("Stick");
    pointer({r.x + r.width / 2, r.y + r.height * 0.9f}, true);
    EXPECT_NEAR(hub->Vertical, 0.8f, 1e-3f);
}

TEST_F(Touch, LeftStickLeansOnlyNearTheBottom) {
    const engine::Rect r = rectOf("StickLeft");
    ASSERT_LT(r.y, 170);
    pointer({r.x + r.width / 2, r.y + 5}, true);  // press: no named control, nothing yet
    pointer({r.x + r.width * 0.9f, r.y + r.height / 2}, true);
    EXPECT_NEAR(hub->HorizontalMassShift, 0.8f, 1e-3f);
    EXPECT_NEAR(hub->VerticalMassShift, 0.0f, 1e-2f);
    const float before = hub->HorizontalMassShift;
    // Dragging higher than 170 pixels above the bottom leaves the lean as it was.
    pointer({r.x + r.width * 0.1f, 175}, true);
    EXPECT_EQ(hub->HorizontalMassShift, before);
}

TEST_F(Touch, ButtonsAsTheirTableSaysAndPointerUpClears) {
    struct Case {
        const char* button;
        bool controlHub::*flag;
    } cases[] = {{"Button_X", &controlHub::rearBrakeOn},
                 {"Button_R", &controlHub::restartBike},
                 {"Button_Rf", &controlHub::fullRestartBike},
                 {"Button_rev", &controlHub::reverse}};
    for (const Case& c : cases) {
        pointer(centreOf(c.button), true);
        EXPECT_TRUE(hub->*c.flag) << c.button;
        pointer(centreOf(c.button), false);
        EXPECT_FALSE(hub->*c.flag) << c.button;
    }
    // "Button_E" inverts ESPMode once per press; pointer up leaves it.
    pointer(centreOf("Button_E"), true);
    frames(10);
    EXPECT_TRUE(hub->ESPMode);
    pointer(centreOf("Button_E"), false);
    EXPECT_TRUE(hub->ESPMode);
    pointer(centreOf("Button_E"), true);
    pointer(centreOf("Button_E"), false);
    EXPECT_FALSE(hub->ESPMode);
}

TEST_F(Touch, KeyboardRewritesTouchValuesNextFrame) {
    rt->find("gameScenario")->getComponent<keyboardControls>()->setEnabled(true);
    // Pointer events come after the frame's updates, so the touch value holds until the next one.
    pointer(centreOf("Button_X"), true);
    EXPECT_TRUE(hub->rearBrakeOn);
    frames(1);
    EXPECT_FALSE(hub->rearBrakeOn);
}

TEST_F(Touch, TouchFieldReportsMovementPerFrame) {
    FixedTouchField* field = FixedTouchField::instance.get();
    ASSERT_NE(field, nullptr);
    const engine::Rect r = rectOf("TouchField");
    const Vec2 start{r.x + 100, r.y + r.height / 2};
    pointer(start, true);
    EXPECT_TRUE(field->Pressed);
    pointer(start + Vec2(10, 4), true);
    EXPECT_EQ(field->TouchDist, Vec2(10, 4));
    frames(1);
    EXPECT_EQ(field->TouchDist, Vec2(0, 0));
    pointer(start + Vec2(10, 4), false);
    EXPECT_FALSE(field->Pressed);
    // A second touch area removes itself; the first keeps reporting.
    engine::SceneObject& second = rt->createObject("SecondField");
    second.addComponent<FixedTouchField>();
    frames(1);
    EXPECT_EQ(second.getComponent<FixedTouchField>(), nullptr);
    EXPECT_EQ(FixedTouchField::instance.get(), field);
}

// The right stick reaches the hub through the "Vertical" and "Horizontal" axes too, so with the
// keyboard component rewriting the hub every frame a finger resting on the stick keeps driving.
TEST_F(Controls, AStickHeldStillKeepsDrivingThroughTheAxes) {
    const engine::Rect r = rectOf("Stick");
    in().setTouch(0, {r.x + r.width * 0.25f, r.y + r.height * 0.9f}, true);  // up 0.8, left 0.5
    frames(1);
    const float up = 0.8f, left = -0.5f;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        ASSERT_NEAR(hub->Vertical, up / keyboardControls::kAxisDivisor, 1e-4f) << "frame " << i;
        ASSERT_NEAR(hub->Horizontal, left, 1e-4f) << "frame " << i;
    }
    in().setTouch(0, {r.x + r.width * 0.25f, r.y + r.height * 0.9f}, false);
    frames(2);
    EXPECT_EQ(hub->Vertical, 0.0f);
    EXPECT_EQ(hub->Horizontal, 0.0f);
    // A braking stick passes unscaled, like the keyboard's brake.
    in().setTouch(0, {r.x + r.width / 2, r.y + r.height * 0.1f}, true);
    frames(3);
    EXPECT_NEAR(hub->Vertical, -0.8f, 1e-4f);
    // Controls that go away let go of the axes.
    rt->find("gameScenario")->getComponent<mobileControls>()->setEnabled(false);
    frames(2);
    EXPECT_EQ(hub->Vertical, 0.0f);
}

// Until a finger touches the screen the on-screen controls are not drawn and take no pointer
// (a mouse click where they would be presses nothing unseen); the first touch shows them.
TEST_F(Controls, TouchControlsAreHiddenUntilTheFirstTouch) {
    auto stickAlpha = [&] {
        const engine::Rect r = rectOf("Stick");
        for (const engine::UiDrawItem& item : rt->system<engine::UiSystem>().drawList())
            if (item.rect.x == r.x && item.rect.y == r.y && item.rect.width == r.width) return item.color.a;
        return 0.0f;
    };
    EXPECT_EQ(stickAlpha(), 0.0f);

    in().setMousePosition(centreOf("Button_X"));
    in().setMouseButton(0, true);
    frames(1);
    EXPECT_FALSE(hub->rearBrakeOn) << "a click where a hidden button is presses nothing";
    in().setMouseButton(0, false);
    frames(2);
    EXPECT_EQ(stickAlpha(), 0.0f) << "mouse clicks are not touches";

    in().setTouch(0, centreOf("Button_X"), true);
    frames(1);
    EXPECT_GT(stickAlpha(), 0.3f);
    EXPECT_TRUE(hub->rearBrakeOn) << "the first touch itself reaches the control under it";
    in().setTouch(0, centreOf("Button_X"), false);
    frames(2);
    EXPECT_GT(stickAlpha(), 0.3f) << "and they stay shown";
}
