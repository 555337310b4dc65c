/*
 * Runs the ride's chase camera, the bike's camera toggle, and the follow and orbit cameras in
 * small scenes built from JSON. A test writes the inputs that the components read, such as hub
 * values, target poses or pointer positions, then advances frames and compares camera state with
 * values worked out by hand. Most steps last 1/60 s, so per-second rates appear as fractions of
 * 60. The fixtures build on rig::Fixture, whose start() must run before its helpers find any
 * object; the angle limit is tested without a scene.
 */
#include "BikeRig.h"

#include "Scripts/CameraSwitch.h"
#include "Scripts/Camera_Follow.h"
#include "Scripts/FixedTouchField.h"
#include "Scripts/GameManager.h"
#include "Scripts/OrbitMovement.h"
#include "engine/math/Angles.h"
#include "engine/render/Camera.h"
#include "kestrelrig/Scripts/camSwitcher.h"
#include "kestrelrig/Scripts/controlHub.h"

using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60;

// The ride's chase camera: a hub, two bikes' camera targets, the back and around cameras.
const char* const kChase = R"({"objects": [
  {"name": "gameScenario", "components": [{"type": "controlHub"}]},
  {"name": "target0", "position": [0, 1, 0]},
  {"name": "target1", "position": [5, 2, 0]},
  {"name": "BackCam", "position": [0, 2, -3], "rotation": [10, 0, 0], "components": [{"type": "Camera"}]},
  {"name": "AroundCam", "components": [{"type": "Camera"}]},
  {"name": "Chase", "components": [{"type": "camSwitcher", "fields": {
     "backCamera": "BackCam", "aroundCamera": "AroundCam", "cameraTarget": ["target0", "target1"]}}]}
]})";

// This scene has no bike, so the inherited bike pointer stays null and front() and rear() cannot
// be used here. SetUp loads the scene, but no frame has run when a test begins.
struct Chase : rig::Fixture {
    camSwitcher* chase = nullptr;
    engine::Camera* back = nullptr;
    controlHub* hub = nullptr;
    void SetUp() override {
        rig::Fixture::SetUp();
        start(engine::Json::parse(kChase));
        chase = obj("Chase").getComponent<camSwitcher>();
        back = obj("BackCam").getComponent<engine::Camera>();
        hub = obj("gameScenario").getComponent<controlHub>();
    }
    engine::Transform& cam() { return back->transform(); }
    engine::Transform& target() { return obj("target0").transform(); }
};

TEST_F(Chase, KeepsTheBackCameraOnAndTheAroundCameraOff) {
    frames(1, kFrame);
    EXPECT_TRUE(back->isActiveAndEnabled());
    EXPECT_FALSE(obj("AroundCam").activeSelf());
    // The scene does not name the hub; the switcher has found it by itself by the end of the first
    // frame.
    EXPECT_EQ(chase->outsideControls.get(), hub);
    EXPECT_EQ(chase->currentCamera.get(), back);
    // Turns both cameras the wrong way round. One frame must put them right, which shows that the
    // switcher enforces the state while running and not just at its start.
    obj("AroundCam").setActive(true);
    obj("AroundCam").getComponent<engine::Camera>()->setEnabled(true);
    back->setEnabled(false);
    frames(1, kFrame);
    EXPECT_TRUE(back->isActiveAndEnabled());
    EXPECT_FALSE(obj("AroundCam").activeSelf());
}

TEST_F(Chase, FieldOfViewRisesUnderThrottleAndSettlesBackToSixty) {
    frames(1, kFrame);
    back->fieldOfView = 60;
    hub->Vertical = 1;
    frames(1, kFrame);
    EXPECT_NEAR(back->fieldOfView, 60 + 1.0f / 6, 1e-4f);  // +1/3 throttle, −1/6 pull back
    // The net gain is 1/6 per frame, so 60 frames in all lead from 60 to 70. Another 90 would
    // reach 85, and the 200 below run well into the cap.
    frames(59, kFrame);
    EXPECT_NEAR(back->fieldOfView, 70, 1e-3f);
    frames(200, kFrame);
    EXPECT_NEAR(back->fieldOfView, 85 - 1.0f / 6, 1e-3f);  // capped, then pulled back once

    hub->Vertical = 0;
    back->fieldOfView = 70;
    frames(60, kFrame);
    // The pull towards 60 has a fixed size of 1/6 per frame and may overshoot, so the view hovers
    // within one step of 60 and need not rest on it.
    EXPECT_NEAR(back->fieldOfView, 60, 1.0f / 6 + 1e-3f);
    for (int i = 0; i < 30; ++i) {
        frames(1, kFrame);
        EXPECT_NEAR(back->fieldOfView, 60, 1.0f / 6 + 1e-4f);
    }
    hub->Vertical = -1;  // braking never narrows below 50
    back->fieldOfView = 50;
    // The lower limit holds the view at 50 against the brake, and the pull towards 60 then adds
    // its 1/6.
    frames(1, kFrame);
    EXPECT_NEAR(back->fieldOfView, 50 + 1.0f / 6, 1e-4f);
}

TEST_F(Chase, RollsWithATenthOfTheTargetsLean) {
    frames(1, kFrame);
    struct Case {
        float targetRoll, cameraRoll;
    } cases[] = {{30, 3}, {0, 3}, {330, -3}, {180, -3}, {90, 9}};  // upright or upside down keeps the roll
    // The order of the cases matters: a roll of 0 or 180 keeps the camera's previous roll, so
    // those rows expect the result of the row before. A roll of 330 counts as -30 and gives -3.
    for (const Case& c : cases) {
        target().setEulerAngles({0, 0, c.targetRoll});
        frames(1, kFrame);
        EXPECT_NEAR(chase->currentTargetAngle, c.cameraRoll, 1e-4f) << c.targetRoll;
        // The camera reports -3 as 357, so the expected roll is wrapped too and the two are
        // compared the short way round.
        EXPECT_NEAR(engine::deltaAngle(cam().eulerAngles().z, engine::wrap360(c.cameraRoll)), 0, 1e-3f) << c.targetRoll;
    }
}

TEST_F(Chase, FollowsBehindWithDampedYawAndHeightAndPitchFromHeight) {
    cam().setRotation(engine::euler(10, 350, 0));
    target().setEulerAngles({0, 10, 0});
    frames(1, kFrame);
    // The short way through 0: 350 + 20 · 3/60.
    EXPECT_NEAR(cam().eulerAngles().y, 351, 1e-3f);
    EXPECT_NEAR(cam().eulerAngles().x, 10, 1e-3f);
    // Height: from 2 towards 1 + 1 by 2/60 of the gap; the distance behind is horizontal.
    EXPECT_NEAR(cam().position().y, 2, 1e-4f);
    const Vec3 behind = target().position() - cam().position();
    EXPECT_NEAR(std::hypot(behind.x, behind.z), 3, 1e-4f);

    target().setPosition({0, 4, 0});
    frames(1, kFrame);
    // The wanted height is now 4 + 1 = 5, and the camera covers 2/60 of the gap of 3: from 2 to
    // 2.1.
    EXPECT_NEAR(cam().position().y, 2 + (5 - 2) * (2.0f / 60), 1e-4f);

    // The bike selection picks the target.
    GameConstant::of(*rt).Bikeselection = 1;
    // Each frame closes only a fraction of the gap, so ten seconds are given to arrive. target1 at
    // (5, 2, 0) then puts the camera 1 above and 3 behind: (5, 3, -3).
    frames(600, kFrame);
    EXPECT_NEAR(cam().position().x, 5, 1e-2f);
    EXPECT_NEAR(cam().position().y, 3, 1e-2f);
    EXPECT_NEAR(cam().position().z, -3, 1e-2f);
}

// ---- the bike's camera toggle -------------------------------------------------------------

struct Toggle : rig::Fixture {};

TEST_F(Toggle, AlternatesBetweenTheFirstTwoCamerasOfTheSelectedBike) {
    engine::Json scene = rig::bikeScene();
    scene["objects"].push_back(engine::Json::parse(R"({"name": "GameManager", "tag": "GameManager",
        "components": [{"type": "GameManager", "fields": {"Player": ["rigid_bike"]}}]})"));
    scene["objects"].push_back(engine::Json::parse(R"({"name": "Button", "components": [{"type": "CameraSwitch"}]})"));
    start(scene);
    frames(1);
    CameraSwitch& sw = *obj("Button").getComponent<CameraSwitch>();
    // Camera 2 is expected to stay off in all four calls, as the toggle uses only the first two.
    const int expected[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        // The log line carries the counter as it was before the call, so it is saved first.
        const int counterBefore = sw.counter;
        ASSERT_TRUE(rt->call(sw, "setcCameras"));
        ASSERT_FALSE(rt->log().entries().empty());
        EXPECT_EQ(rt->log().entries().back().text, "counter" + std::to_string(counterBefore));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(obj("rigid_bike/cam" + std::to_string(c)).activeSelf(), c == expected[i])
                << "call " << i << " cam " << c;
    }

    // A bike with one camera: the second call finds no camera 1 and leaves them all off.
    bike->Cameras.resize(1);
    // Aims the next call at camera 1, which the shortened list no longer has. The call still
    // switches camera 0 off and wraps the counter back to 0.
    sw.counter = 1;
    sw.setcCameras();
    EXPECT_FALSE(obj("rigid_bike/cam0").activeSelf());
    EXPECT_EQ(sw.counter, 0);
}

// ---- follow and orbit ---------------------------------------------------------------------

struct Orbit : rig::Fixture {
    OrbitMovement* orbit = nullptr;
    FixedTouchField* touch = nullptr;
    // The rotation is pasted into the JSON as text, so it must be a valid array of three numbers.
    // The closing frame lets the orbit take its starting angles from that rotation.
    void open(const char* cameraRotation = "[20, 30, 0]") {
        start(engine::Json::parse(std::string(R"({"objects": [
          {"name": "Centre", "position": [1, 2, 3]},
          {"name": "Touch", "components": [{"type": "FixedTouchField"}]},
          {"name": "OrbitCam", "rotation": )") +
                                  cameraRotation + R"(, "components": [
             {"type": "OrbitMovement", "fields": {"target": "Centre", "xpos": 0.5, "ypos": 1}}]},
          {"name": "Follower", "components": [{"type": "Camera_Follow", "fields": {"target": "Centre", "offset": [0, 3, -6]}}]}
        ]})"));
        orbit = obj("OrbitCam").getComponent<OrbitMovement>();
        touch = obj("Touch").getComponent<FixedTouchField>();
        frames(1, kFrame);
    }
    // A drag of `d` pixels within the next frame.
    void drag(engine::Vec2 d) {
        // The old pointer position and the new mouse position differ by d, which the touch field
        // reads as this frame's drag. The press is cleared afterwards, so later frames run without
        // a drag.
        touch->Pressed = true;
        touch->PointerOld = {400, 300};
        in().setMousePosition(engine::Vec2(400, 300) + d);
        frames(1, kFrame);
        touch->Pressed = false;
    }
};

TEST_F(Orbit, DragAddsToTheTurnRateWhichThenDiesAway) {
    open();
    EXPECT_NEAR(orbit->rotationYAxis, 30, 1e-3f);
    EXPECT_NEAR(orbit->rotationXAxis, 20, 1e-3f);
    drag({10, 0});
    EXPECT_NEAR(orbit->rotationYAxis, 54, 1e-3f);  // 120 · 10 · 0.02 in that frame
    // The turn rate loses 2/60 of itself per frame: 24 falls to 23.2 after the drag frame, and the
    // next frame turns the camera by that 23.2.
    const float keep = 1 - 2.0f / 60;
    EXPECT_NEAR(orbit->GetX(), 24 * keep, 1e-4f);
    frames(1, kFrame);
    EXPECT_NEAR(orbit->rotationYAxis, 54 + 24 * keep, 1e-3f);
    EXPECT_NEAR(orbit->velocityX, 24 * keep * keep, 1e-4f);

    // Pose: the orbit rotation, the camera offset in its frame, about the centre.
    const engine::Quat r = engine::euler(orbit->rotationXAxis, orbit->rotationYAxis, 0);
    // The 0.5 and 1 are the scene's xpos and ypos; the 5 back along the view is not set in the
    // scene.
    EXPECT_NEAR(glm::distance(obj("OrbitCam").transform().position(), r * Vec3(0.5f, 1, -5) + Vec3(1, 2, 3)), 0, 1e-4f);

    // Dragging up lowers the pitch; it stops at the limit.
    drag({0, 100});
    EXPECT_EQ(orbit->rotationXAxis, -20);
    // The follower ignores the drags: its place is the centre (1, 2, 3) plus its offset (0, 3,
    // -6).
    EXPECT_NEAR(obj("Follower").transform().position().z, -3, 1e-5f);
    EXPECT_NEAR(obj("Follower").transform().position().y, 5, 1e-5f);
}

TEST_F(Orbit, ATiltedUpStartKeepsItsPitch) {
    // An Euler angle of -10 may read as 350. Limited as it stands, that would throw the camera to
    // its upper limit, so the start angle has to be taken as -10.
    open("[-10, 0, 0]");
    frames(3, kFrame);
    EXPECT_NEAR(orbit->rotationXAxis, -10, 1e-3f);
}

TEST_F(Orbit, InstanceIsTheLatestEnabledAndNoTargetMeansNoMovement) {
    open();
    EXPECT_EQ(OrbitMovement::instance.get(), orbit);
    engine::SceneObject& other = rt->createObject("Other");
    // Adding the component makes it the instance at once, with no frame in between. Switching the
    // first one off and on below makes that one the latest again.
    OrbitMovement& second = other.addComponent<OrbitMovement>();
    EXPECT_EQ(OrbitMovement::instance.get(), &second);
    orbit->setEnabled(false);
    orbit->setEnabled(true);
    EXPECT_EQ(OrbitMovement::instance.get(), orbit);
    // The second orbit has no target, so its object must stay exactly where it is put, with no
    // fallback to the origin.
    other.transform().setPosition({7, 7, 7});
    frames(2, kFrame);
    EXPECT_EQ(other.transform().position(), Vec3(7, 7, 7));
}

TEST(OrbitClamp, FoldsOneTurnThenLimits) {
    struct Case {
        float angle, want;
    } cases[] = {{-400, -20}, {370, 10}, {50, 50}, {-30, -20}, {90, 80}, {-361, -1}, {720, 80}};
    // Only one turn is folded before the limits apply: -400 becomes -40 and stops at -20, while
    // 720 becomes 360, still too high, and stops at 80.
    for (const Case& c : cases) EXPECT_EQ(OrbitMovement::ClampAngle(c.angle, -20, 80), c.want) << c.angle;
}

}  // namespace
