/*
 * Feeds raw key, mouse, touch, gamepad and on-screen control events to an Input and checks what
 * its getters report. Events wait until the next poll, which turns them into that frame's held
 * states, edges, touches and axis values, so the tests follow the order set, poll, expect. Axis
 * values depend on the frame time handed to poll, and the expected numbers are worked out from it.
 * Each test builds its own Input, so no state carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/input/Input.h"

namespace engine {
namespace {

// One frame at 60 fps. A held key moves its axis by 0.05 in such a frame, so 20 frames cover the
// whole way from 0 to 1; the frame counts in the axis tests rest on this.
constexpr float kDt = 1.0f / 60.0f;

// Runs equal frames with no new events between them. Edges last a single frame, so a down or up
// flag raised by the first of several polls is gone afterwards; tests of edges poll one frame at a
// time.
void pollFrames(Input& in, int frames) {
    for (int i = 0; i < frames; ++i) in.poll(kDt);
}

TEST(InputKeys, HeldDownAndUpFollowPollsAndIgnoreCase) {
    Input in;
    in.setKey("Right Shift", true);
    EXPECT_FALSE(in.getKey("Right Shift")) << "events only show after a poll";
    in.poll(kDt);
    EXPECT_TRUE(in.getKey("right shift"));
    EXPECT_TRUE(in.getKeyDown("RIGHT SHIFT"));
    EXPECT_FALSE(in.getKeyUp("Right Shift"));
    EXPECT_FALSE(in.getKey("Left Shift"));

    in.poll(kDt);
    EXPECT_TRUE(in.getKey("Right Shift"));
    EXPECT_FALSE(in.getKeyDown("Right Shift")) << "went-down lasts one frame";

    // The release is spelled differently from the press and must still reach the same key, or the
    // key would stay held.
    in.setKey("right SHIFT", false);
    in.poll(kDt);
    EXPECT_FALSE(in.getKey("Right Shift"));
    EXPECT_TRUE(in.getKeyUp("Right Shift"));
    in.poll(kDt);
    EXPECT_FALSE(in.getKeyUp("Right Shift"));
}

// Names alike in length and first letter are looked up alike; they must still be told apart,
// among a few keys and among many, and reset forgets them all.
TEST(InputKeys, LookalikeNamesAreToldApartAndResetForgetsThem) {
    // Runs once with a single key known and once with 40 more, so that lookup is tested on a small
    // and on a large set of names.
    for (int extra : {0, 40}) {
        Input in;
        for (int i = 0; i < extra; ++i) in.setKey(std::string(1, 'F').append(std::to_string(i)), true);
        in.setKey("Keypad 1", true);
        in.poll(kDt);
        EXPECT_TRUE(in.getKey("KEYPAD 1")) << extra;
        EXPECT_FALSE(in.getKey("Keypad 2")) << extra;
        EXPECT_FALSE(in.getKey("")) << extra;
        // The added names run from F0 to F39, so the last one exists, and has just gone down, only
        // in the round with 40 extra keys.
        EXPECT_EQ(in.getKeyDown("f39"), extra > 0) << extra;
        in.reset();
        in.poll(kDt);
        EXPECT_FALSE(in.getKey("Keypad 1")) << extra;
    }
}

TEST(InputKeys, ShortTapsBetweenPollsAreNotLost) {
    Input in;
    in.setKey("Space", true);
    // Press and release both arrive before the poll. Looking only at the final state would show a
    // key that is up and was never touched, so the edges have to be recorded per event.
    in.setKey("Space", false);
    in.poll(kDt);
    EXPECT_TRUE(in.getKeyDown("Space"));
    EXPECT_TRUE(in.getKeyUp("Space"));
    EXPECT_FALSE(in.getKey("Space"));
    in.poll(kDt);
    EXPECT_FALSE(in.getKeyDown("Space"));
    EXPECT_FALSE(in.getKeyUp("Space"));

    // A held key let go and pressed again within one frame: both edges, still held.
    in.setKey("2", true);
    in.poll(kDt);
    in.setKey("2", false);
    in.setKey("2", true);
    in.poll(kDt);
    EXPECT_TRUE(in.getKey("2"));
    EXPECT_TRUE(in.getKeyDown("2"));
    EXPECT_TRUE(in.getKeyUp("2"));

    // Repeated "down" events from key repeat are not new presses.
    in.poll(kDt);
    // The poll just before has already cleared the edges of the previous frame, so a down flag
    // seen after the next one could come only from this repeated event.
    in.setKey("2", true);
    in.poll(kDt);
    EXPECT_FALSE(in.getKeyDown("2"));
}

// One row of the key table: the key, the axis it drives, the axis it must leave alone, and the
// direction as +1 or -1.
struct AxisKeyCase {
    const char* key;
    const char* axis;
    const char* other;
    float sign;
};

TEST(InputAxes, EachKeyDrivesItsAxisInItsDirection) {
    const AxisKeyCase cases[] = {
        {"W", "Vertical", "Horizontal", 1},  {"Up", "Vertical", "Horizontal", 1},
        {"S", "Vertical", "Horizontal", -1}, {"Down", "Vertical", "Horizontal", -1},
        {"D", "Horizontal", "Vertical", 1},  {"Right", "Horizontal", "Vertical", 1},
        {"A", "Horizontal", "Vertical", -1}, {"Left", "Horizontal", "Vertical", -1},
    };
    for (const AxisKeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        // A new Input for each key, since opposite keys held together would cancel and earlier
        // smoothing would change the first step.
        Input in;
        in.setKey(c.key, true);
        in.poll(kDt);
        EXPECT_FLOAT_EQ(in.getAxis(c.axis), c.sign * Input::kSensitivity * kDt);
        EXPECT_EQ(in.getAxis(c.other), 0.0f);
    }
}

TEST(InputAxes, HeldKeyReachesExactlyOneAfterAThirdOfASecondAndStays) {
    // Float steps drift off the exact sum at some frame rates (120 fps among them).
    for (int fps : {30, 36, 60, 120, 144}) {
        SCOPED_TRACE(fps);
        Input in;
        in.setKey("W", true);
        // Stops one step short of the target: at 30 fps that is 9 polls and a value near 0.9, and
        // the tenth lands on 1. The listed rates all divide by 3, so the integer division drops
        // nothing.
        for (int i = 0; i < fps / 3 - 1; ++i) in.poll(1.0f / static_cast<float>(fps));
        EXPECT_LT(in.getAxis("Vertical"), 1.0f);
        in.poll(1.0f / static_cast<float>(fps));
        // Compared exactly, because the axis has to land on 1 itself even where the summed float
        // steps come out slightly beside it.
        EXPECT_EQ(in.getAxis("Vertical"), 1.0f);
    }

    Input in;
    in.setKey("W", true);
    pollFrames(in, 120);
    EXPECT_EQ(in.getAxis("Vertical"), 1.0f);
    // Asks for the axis in lower case. An exact 1 gives the identical quotient on both sides,
    // while a value a hair below 1 could differ.
    EXPECT_EQ(in.getAxis("vertical") / 1.112f, 1.0f / 1.112f);

    // Let go: falls back to exactly 0 in a third of a second, never past it.
    in.setKey("W", false);
    in.poll(kDt);
    EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1.0f - Input::kGravity * kDt);
    // With the poll above this makes 20 frames, a third of a second, the time the fall from 1 to 0
    // takes.
    pollFrames(in, 19);
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
    pollFrames(in, 5);
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);

    // A long frame jumps straight to the target.
    in.setKey("S", true);
    // A one-second step is far longer than the way from 0 to -1, so the move has to be cut off at
    // the target.
    in.poll(1.0f);
    EXPECT_EQ(in.getAxis("Vertical"), -1.0f);
}

TEST(InputAxes, ReversingSnapsToZeroAndOppositeKeysCancel) {
    Input in;
    in.setKey("D", true);
    // Ten steps of 0.05 give 0.5, a value halfway up from which the reversal starts.
    pollFrames(in, 10);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.5f);

    in.setKey("D", false);
    in.setKey("Left", true);
    in.poll(kDt);
    // Without the snap the axis would only have come down from 0.5 to 0.45; starting again from 0
    // it reads -0.05 at once.
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -Input::kSensitivity * kDt) << "snaps through 0, then steps";

    pollFrames(in, 30);
    EXPECT_EQ(in.getAxis("Horizontal"), -1.0f);
    in.setKey("Right", true);  // both directions held: target 0, so it falls back with gravity
    in.poll(kDt);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -1.0f + Input::kGravity * kDt);
    pollFrames(in, 30);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.0f);
}

TEST(InputAxes, OverrideReplacesTheValueUntilCleared) {
    Input in;
    EXPECT_EQ(in.getAxis("Throttle"), 0.0f) << "unknown axis";
    in.setKey("W", true);
    pollFrames(in, 5);
    const float smoothed = in.getAxis("Vertical");

    in.setAxisOverride("Vertical", -0.7f);
    // No key drives this axis; the override alone brings it into being.
    in.setAxisOverride("Throttle", 0.25f);
    in.poll(kDt);
    EXPECT_EQ(in.getAxis("Vertical"), -0.7f) << "no smoothing, keys ignored";
    EXPECT_EQ(in.getAxis("Throttle"), 0.25f);
    pollFrames(in, 10);
    EXPECT_EQ(in.getAxis("Vertical"), -0.7f) << "holds until set again";
    // An override of 0 is still an override: W is held all the while, yet the axis reads 0 until
    // the override is cleared.
    in.setAxisOverride("Vertical", 0.0f);
    in.poll(kDt);
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);

    // The keys kept smoothing underneath: 18 frames of W in all.
    in.clearAxisOverride("Vertical");
    in.poll(kDt);
    EXPECT_GT(in.getAxis("Vertical"), smoothed);
    // The polls since W went down are 5 + 1 + 10 + 1 + 1 = 18, which makes 0.9. Had the override
    // paused the smoothing, the value would be much lower.
    EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 18 * Input::kSensitivity * kDt);
    EXPECT_EQ(in.getAxis("Throttle"), 0.25f);
}

TEST(InputAxes, GamepadWinsOnlyWhenLargerAndIsNotSmoothed) {
    Input in;
    in.setGamepadAxis("Horizontal", -0.6f);
    in.poll(kDt);
    EXPECT_EQ(in.getAxis("Horizontal"), -0.6f);

    in.setGamepadAxis("Horizontal", 0.3f);
    in.setKey("A", true);
    in.poll(kDt);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.3f) << "key value -0.05 is smaller";
    pollFrames(in, 20);
    // The larger magnitude wins whatever its sign: after 21 frames the key stands at -1, against
    // 0.3 from the stick.
    EXPECT_EQ(in.getAxis("Horizontal"), -1.0f) << "full key beats a half-pushed stick";

    in.setKey("A", false);
    in.setGamepadAxis("Horizontal", 0.0f);
    pollFrames(in, 20);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.0f);
}

// On-screen controls feed an axis like a stick: no smoothing, the larger push wins, and the value
// holds while nothing new arrives (a finger resting on a touch stick).
TEST(InputAxes, TouchControlHoldsItsValueAndCombinesWithKeysAndPad) {
    Input in;
    in.setTouchControlAxis("Vertical", 0.7f);
    pollFrames(in, 30);
    EXPECT_EQ(in.getAxis("Vertical"), 0.7f);
    in.setGamepadAxis("Vertical", -0.9f);
    in.poll(kDt);
    // The two inputs are not added: -0.9 beats 0.7 by size, where a sum would give -0.2.
    EXPECT_EQ(in.getAxis("Vertical"), -0.9f);
    in.setGamepadAxis("Vertical", 0);
    in.setKey("S", true);
    pollFrames(in, 30);
    EXPECT_EQ(in.getAxis("Vertical"), -1.0f) << "the full key beats the stick";
    in.setKey("S", false);
    pollFrames(in, 30);
    // The 0.7 was set once at the top and shows again as soon as the key's value has fallen back
    // to 0.
    EXPECT_EQ(in.getAxis("Vertical"), 0.7f);

    in.setTouchControlAxis("Horizontal", 5.0f);
    // Values from on-screen controls are brought into range: 5 becomes 1, and a NaN counts as 0
    // and also replaces the 0.7 held until now.
    in.setTouchControlAxis("Vertical", std::nanf(""));
    in.poll(kDt);
    EXPECT_EQ(in.getAxis("Horizontal"), 1.0f);
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
    in.reset();
    EXPECT_EQ(in.getAxis("Horizontal"), 0.0f);
    in.poll(kDt);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.0f) << "a reset lets go of the on-screen controls too";
}

// The primary pointer is the left mouse button or the first touch; other buttons and later
// fingers are not.
TEST(InputPointer, PrimaryIsTheLeftButtonOrTheFirstTouch) {
    Input in;
    in.setMousePosition({5, 6});
    in.setMouseButton(1, true);
    in.poll(kDt);
    EXPECT_FALSE(in.primaryPointerDown());

    in.setMouseButton(0, true);
    in.poll(kDt);
    EXPECT_TRUE(in.primaryPointerDown());
    EXPECT_EQ(in.primaryPointerPosition(), Vec2(5, 6));
    in.poll(kDt);
    EXPECT_FALSE(in.primaryPointerDown()) << "only in the frame it went down";
    in.setMouseButton(0, false);

    // The mouse button was let go in the same frame, so the position reported must be that of the
    // touch and no longer the mouse's (5, 6).
    in.setTouch(0, {100, 200}, true);
    in.poll(kDt);
    EXPECT_TRUE(in.primaryPointerDown());
    EXPECT_EQ(in.primaryPointerPosition(), Vec2(100, 200));
    in.setTouch(1, {300, 50}, true);  // a second finger while the first rests
    in.poll(kDt);
    EXPECT_FALSE(in.primaryPointerDown());
    EXPECT_EQ(in.primaryPointerPosition(), Vec2(100, 200));

    // A tap that came and went between two polls still counts once.
    in.setTouch(0, {0, 0}, false);
    in.setTouch(1, {0, 0}, false);
    // Two polls, because a lifted finger still shows as ended in the first and is gone only in the
    // second. After that, finger 2 can count as a first touch.
    pollFrames(in, 2);
    in.setTouch(2, {40, 40}, true);
    in.setTouch(2, {40, 40}, false);
    in.poll(kDt);
    EXPECT_TRUE(in.primaryPointerDown());
    EXPECT_EQ(in.primaryPointerPosition(), Vec2(40, 40));
}

TEST(InputTouch, SeenOnceAnyTouchArrivedAndKeptThroughAReset) {
    Input in;
    in.setMouseButton(0, true);
    in.poll(kDt);
    EXPECT_FALSE(in.touchSeen());
    in.setTouch(0, {1, 1}, true);
    EXPECT_FALSE(in.touchSeen()) << "not before the poll that shows it";
    in.poll(kDt);
    EXPECT_TRUE(in.touchSeen());
    in.reset();
    in.poll(kDt);
    EXPECT_TRUE(in.touchSeen());
}

TEST(InputMouse, PositionAndButtonEdges) {
    Input in;
    in.setMousePosition({12, 34});
    in.setMouseButton(0, true);
    in.setMouseButton(1, true);
    // Button 1 is tapped within the frame while button 0 stays down, which shows that edges are
    // kept for each button separately.
    in.setMouseButton(1, false);
    in.poll(kDt);
    EXPECT_EQ(in.mousePosition(), Vec2(12, 34));
    EXPECT_TRUE(in.getMouseButton(0));
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_FALSE(in.getMouseButton(1));
    EXPECT_TRUE(in.getMouseButtonDown(1));
    EXPECT_TRUE(in.getMouseButtonUp(1));
    EXPECT_FALSE(in.getMouseButton(2));

    in.setMouseButton(0, false);
    in.poll(kDt);
    EXPECT_FALSE(in.getMouseButton(0));
    EXPECT_FALSE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonUp(0));
}

TEST(InputTouch, PhasesDeltasAndFingerOrder) {
    using P = Touch::Phase;
    Input in;
    in.setTouch(7, {100, 100}, true);
    in.poll(kDt);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].fingerId, 7);
    EXPECT_EQ(in.touches()[0].phase, P::Began);
    EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(0, 0));

    in.setTouch(3, {50, 60}, true);
    in.setTouch(7, {105, 90}, true);
    in.poll(kDt);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touches()[0].fingerId, 7) << "finger-down order, not id order";
    EXPECT_EQ(in.touches()[0].phase, P::Moved);
    EXPECT_EQ(in.touches()[0].position, Vec2(105, 90));
    // The delta is measured from the position at the previous poll: (105, 90) less (100, 100)
    // gives (5, -10).
    EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(5, -10));
    EXPECT_EQ(in.touches()[1].fingerId, 3);
    EXPECT_EQ(in.touches()[1].phase, P::Began);

    // The position sent with the release counts as a last movement, so the ended touch still
    // reports a delta of (5, 0).
    in.setTouch(7, {110, 90}, false);
    in.poll(kDt);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touches()[0].phase, P::Ended);
    EXPECT_EQ(in.touches()[0].position, Vec2(110, 90));
    EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(5, 0));
    EXPECT_EQ(in.touches()[1].phase, P::Stationary);
    EXPECT_EQ(in.touches()[1].deltaPosition, Vec2(0, 0));

    in.poll(kDt);
    ASSERT_EQ(in.touchCount(), 1) << "an ended touch shows once";
    EXPECT_EQ(in.touches()[0].fingerId, 3);
}

// A touch has one phase per frame, so a tap within one frame is spread over two polls. Keys
// differ: they report both edges in the same poll.
TEST(InputTouch, TapBetweenPollsShowsBeganThenEnded) {
    Input in;
    in.setTouch(0, {10, 10}, true);
    in.setTouch(0, {12, 10}, false);
    in.poll(kDt);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, Touch::Phase::Began);
    in.poll(kDt);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, Touch::Phase::Ended);
    in.poll(kDt);
    EXPECT_EQ(in.touchCount(), 0);

    in.setTouch(4, {1, 1}, false);  // lifting a finger that never touched
    in.poll(kDt);
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputReset, ReleasesEverythingWithoutEdgesAndKeepsOverrides) {
    Input in;
    in.setKey("W", true);
    in.setKey("Escape", true);
    in.setMouseButton(0, true);
    in.setTouch(1, {5, 5}, true);
    in.setGamepadAxis("Horizontal", 0.8f);
    in.setAxisOverride("Throttle", 0.5f);
    pollFrames(in, 10);
    in.setKey("Space", true);  // pending, not yet polled

    in.reset();
    // The getters are read before any poll, as a reset has to show at once. Even the overridden
    // axis reads 0 here and gets its value back with the next poll.
    EXPECT_FALSE(in.getKey("W"));
    EXPECT_FALSE(in.getMouseButton(0));
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(in.getAxis("Throttle"), 0.0f);

    in.poll(kDt);
    EXPECT_FALSE(in.getKeyUp("Escape")) << "a reset is not a release the game should react to";
    EXPECT_FALSE(in.getKeyDown("Space"));
    EXPECT_FALSE(in.getMouseButtonUp(0));
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f) << "smoothing restarts from 0";
    EXPECT_EQ(in.getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(in.getAxis("Throttle"), 0.5f) << "scripted overrides hold until set again";

    // A key held through the reset must be pressed again to count.
    in.setKey("W", true);
    in.poll(kDt);
    EXPECT_TRUE(in.getKeyDown("W"));
}

}  // namespace
}  // namespace engine
