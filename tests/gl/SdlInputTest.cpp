// The window's input backend, fed SDL events directly; the game controller is SDL's virtual one,
// so no window or device is needed.
#include "engine/gl/SdlInput.h"
#include "engine/input/Input.h"
#include "engine/input/KeyBindings.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// The scale is pixels per window point, for mouse positions. The pixel size turns touches, which
// SDL gives as fractions of the window, into pixels and is needed to flip y.
const Vec2 kScale{1, 1};
const Vec2 kPixels{800, 600};

// The event starts zeroed, so fields not set here have a defined value. SDL marks the repeats of a
// held key with the repeat field.
SDL_Event keyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// SDL measures x and y from 0 to 1 with the origin at the top left.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlInput, KeysArriveUnderSdlNames) {
    SdlInput backend;
    Input input;
    for (SDL_Keycode k : {SDLK_w, SDLK_2, SDLK_RSHIFT, SDLK_ESCAPE, SDLK_SPACE})
        backend.handle(keyEvent(k, true), input, kScale, kPixels);
    input.poll(1.0f / 60);
    for (const char* name : {"W", "2", "Right Shift", "Escape", "Space"}) EXPECT_TRUE(input.getKeyDown(name)) << name;
    // A key repeat is not a new press, and a release is seen.
    backend.handle(keyEvent(SDLK_w, true, true), input, kScale, kPixels);
    backend.handle(keyEvent(SDLK_2, false), input, kScale, kPixels);
    input.poll(1.0f / 60);
    EXPECT_FALSE(input.getKeyDown("W"));
    EXPECT_TRUE(input.getKey("W"));
    EXPECT_TRUE(input.getKeyUp("2"));
}

TEST(SdlInput, ReboundKeysActAsTheirGameKeysAndTheOldKeysAsNothing) {
    SdlInput backend;
    Input input;
    input.setBindings(KeyBindings::fromJson(Json::parse(R"({"W": "I", "S": "W"})")));
    backend.handle(keyEvent(SDLK_i, true), input, kScale, kPixels);
    input.poll(0.02f);
    EXPECT_TRUE(input.getKey("W"));
    EXPECT_FALSE(input.getKey("I"));
    EXPECT_EQ(input.physicalKeyDown(), "I");  // what the controls page sees when it asks for a key
    backend.handle(keyEvent(SDLK_w, true), input, kScale, kPixels);  // W now brakes
    backend.handle(keyEvent(SDLK_2, true), input, kScale, kPixels);  // unbound keys act as themselves
    input.poll(0.02f);
    EXPECT_TRUE(input.getKey("S"));
    EXPECT_TRUE(input.getKey("2"));
    backend.handle(keyEvent(SDLK_i, false), input, kScale, kPixels);
    backend.handle(keyEvent(SDLK_s, true), input, kScale, kPixels);  // S moved to W and acts as nothing
    input.poll(0.02f);
    EXPECT_FALSE(input.getKey("W"));
    EXPECT_TRUE(input.getKey("S"));  // still held through physical W
    // Physical S is still down at this point. Letting go of W must release the game's S all the
    // same, because the physical S key no longer feeds it.
    backend.handle(keyEvent(SDLK_w, false), input, kScale, kPixels);
    input.poll(0.02f);
    EXPECT_FALSE(input.getKey("S"));
}

TEST(SdlInput, PointersHaveTheirOriginAtTheBottomLeft) {
    SdlInput backend;
    Input input;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 50;
    // A window of 400 x 300 points drawn with 800 x 600 pixels.
    backend.handle(move, input, Vec2(2, 2), kPixels);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 100;
    press.button.y = 50;
    backend.handle(press, input, Vec2(2, 2), kPixels);
    // Touches: the first two fingers get ids 0 and 1 whatever SDL calls them; a lifted finger's
    // id is given to the next one down.
    backend.handle(fingerEvent(SDL_FINGERDOWN, 9001, 0.25f, 0.75f), input, kScale, kPixels);
    backend.handle(fingerEvent(SDL_FINGERDOWN, 42, 0.5f, 0.5f), input, kScale, kPixels);
    input.poll(1.0f / 60);
    // The mouse is scaled and then flipped: x is 100 · 2 = 200 and y is 600 - 50 · 2 = 500.
    EXPECT_EQ(input.mousePosition(), Vec2(200, 500));
    // The right button is number 1 here, not SDL's own number for it.
    EXPECT_TRUE(input.getMouseButtonDown(1));
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touches()[0].fingerId, 0);
    // 0.25 · 800 = 200, and (1 - 0.75) · 600 = 150 after the flip.
    EXPECT_EQ(input.touches()[0].position, Vec2(200, 150));
    EXPECT_EQ(input.touches()[1].fingerId, 1);

    backend.handle(fingerEvent(SDL_FINGERUP, 9001, 0.25f, 0.75f), input, kScale, kPixels);
    // The polls let the lifted finger leave the list before the next one lands, so that its id 0
    // is free again.
    input.poll(1.0f / 60);
    input.poll(1.0f / 60);
    backend.handle(fingerEvent(SDL_FINGERDOWN, 7, 0.1f, 0.1f), input, kScale, kPixels);
    input.poll(1.0f / 60);
    ASSERT_EQ(input.touchCount(), 2);
    // The list runs in order of arrival, not of id: the finger that stayed down comes first with
    // id 1 and the new one follows with id 0.
    EXPECT_EQ(input.touches()[1].fingerId, 0);
}

// A game controller made by SDL itself, with the standard layout.
class VirtualPad : public ::testing::Test {
protected:
    void SetUp() override {
        // Bindings as a game sets them; the back end knows no keys of its own.
        input_.setPadButtons({{"a", "2"},
                              {"b", "X"},
                              {"y", "R"},
                              {"x", "C"},
                              {"rightshoulder", "Z"},
                              {"leftshoulder", "F"},
                              {"dpdown", "V"}});
        if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0)
            GTEST_SKIP() << "no SDL game controller support: " << SDL_GetError();
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device_, 0) << SDL_GetError();
        pump();  // the controller is opened on its arrival event
        joystick_ = SDL_JoystickFromPlayerIndex(0);
        if (!joystick_) joystick_ = SDL_JoystickOpen(device_);
        ASSERT_TRUE(joystick_) << SDL_GetError();
    }
    void TearDown() override {
        if (joystick_) SDL_JoystickClose(joystick_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        SDL_Quit();
    }
    void pump() {
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) backend_.handle(e, input_, kScale, kPixels);
        input_.poll(1.0f / 60);
    }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

    SdlInput backend_;
    Input input_;
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(VirtualPad, ButtonsPressTheGamesKeys) {
    const std::pair<SDL_GameControllerButton, const char*> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "2"},
        {SDL_CONTROLLER_BUTTON_B, "X"},
        {SDL_CONTROLLER_BUTTON_Y, "R"},
        {SDL_CONTROLLER_BUTTON_X, "C"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Z"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "F"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "V"},
    };
    for (const auto& [b, key] : cases) {
        SCOPED_TRACE(key);
        button(b, true);
        pump();
        EXPECT_TRUE(input_.getKeyDown(key));
        button(b, false);
        pump();
        EXPECT_TRUE(input_.getKeyUp(key));
    }
}

// For the menus every button also holds a key of its own, bound or not, and the stick pushed
// well over holds one per direction: one push is one key press, however long it is held.
TEST_F(VirtualPad, ButtonsAndStickPushesHoldPadKeysForMenus) {
    button(SDL_CONTROLLER_BUTTON_A, true);
    button(SDL_CONTROLLER_BUTTON_START, true);
    pump();
    EXPECT_TRUE(input_.getKeyDown("Pad a"));
    EXPECT_TRUE(input_.getKeyDown("Pad start")) << "unbound, it still has its own key";
    EXPECT_TRUE(input_.getKey("2"));
    axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // up
    pump();
    EXPECT_TRUE(input_.getKeyDown("Pad stickup"));
    axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);  // still well over
    pump();
    EXPECT_TRUE(input_.getKey("Pad stickup"));
    EXPECT_FALSE(input_.getKeyDown("Pad stickup"));
    axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pump();
    EXPECT_FALSE(input_.getKey("Pad stickup"));
    EXPECT_TRUE(input_.getKeyDown("Pad stickright"));
    EXPECT_NEAR(input_.getAxis("Horizontal"), 1, 1e-3f) << "and the stick still steers";
}

TEST_F(VirtualPad, UnboundButtonsPressNothing) {
    // Replaces the bindings made in SetUp instead of adding to them: B pressed X there and does
    // nothing now.
    input_.setPadButtons({{"a", "2"}});
    button(SDL_CONTROLLER_BUTTON_B, true);
    button(SDL_CONTROLLER_BUTTON_START, true);
    pump();
    EXPECT_FALSE(input_.getKey("X"));
    button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_TRUE(input_.getKey("2"));
}

TEST_F(VirtualPad, KeyboardAndPadHoldingOneKeyReleaseItTogether) {
    backend_.handle(keyEvent(SDLK_2, true), input_, kScale, kPixels);
    button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    // The key has two holders, and letting go of one must not release it. It goes up once the
    // keyboard lets go as well.
    button(SDL_CONTROLLER_BUTTON_A, false);
    pump();
    EXPECT_TRUE(input_.getKey("2")) << "the keyboard still holds it";
    backend_.handle(keyEvent(SDLK_2, false), input_, kScale, kPixels);
    pump();
    EXPECT_FALSE(input_.getKey("2"));
}

TEST_F(VirtualPad, StickSteersAndTriggersThrottleAndBrake) {
    axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pump();
    // -32768 / 32767 lies slightly beyond -1, which the tolerance covers.
    EXPECT_NEAR(input_.getAxis("Horizontal"), -1, 1e-3f);
    EXPECT_NEAR(input_.getAxis("Vertical"), 1, 1e-3f);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
    axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pump();
    // 3000 is about 9 % of full deflection. The dead zone has to give exactly 0, so no tolerance
    // is used.
    EXPECT_EQ(input_.getAxis("Horizontal"), 0);
    EXPECT_NEAR(input_.getAxis("Vertical"), 0, 1e-3f) << "both triggers: right minus left";
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);  // released
    pump();
    // The left trigger is still fully pressed from the step before, so 0 - 1 leaves full brake.
    EXPECT_NEAR(input_.getAxis("Vertical"), -1, 1e-3f);
}

TEST_F(VirtualPad, LosingFocusLetsEverythingGo) {
    button(SDL_CONTROLLER_BUTTON_B, true);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    backend_.handle(keyEvent(SDLK_w, true), input_, kScale, kPixels);
    pump();
    // Makes sure the press had arrived; otherwise the checks after the release would pass without
    // proving anything.
    ASSERT_TRUE(input_.getKey("X"));
    backend_.releaseAll(input_);
    // Polled directly, without pump(): the virtual pad still holds its button and stick, and no
    // release event arrives. Whatever is let go has to come from releaseAll itself.
    input_.poll(1.0f / 60);
    EXPECT_FALSE(input_.getKey("X"));
    EXPECT_FALSE(input_.getKey("W"));
    EXPECT_EQ(input_.getAxis("Horizontal"), 0);
}

}  // namespace
