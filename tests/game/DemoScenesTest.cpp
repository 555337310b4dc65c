// The demonstration scenes as shipped: the start screen's models open their scenes, each ride
// scene has a bike that rides under the chase camera and dials, and Escape comes back.
#include "GameFixture.h"

#include "Scripts/FixedTouchField.h"
#include "Scripts/GameManager.h"
#include "Scripts/OrbitMovement.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/SpeedoMeter.h"
#include "kestrelrig/Scripts/camSwitcher.h"
#include "kestrelrig/Scripts/carScript.h"

using engine::Vec3;

namespace {

// Drives the shipped scenes with raw input alone, mouse or touch, then runs frames so the game
// reacts as it would to a player. The tests then read the scene name and component fields.
struct DemoScenes : GameFixture {
    // Clicks (or, with a finger, taps) the middle of an object's collider as the main camera sees it.
    void tap(const std::string& object, bool finger = false) {
        engine::SceneObject& o = *rt->find(object);
        const engine::Collider* c = o.getComponent<engine::Collider>();
        ASSERT_NE(c, nullptr) << object;
        // The collider's centre is local to the object, so it goes to world space before
        // projection. Aiming at the object's origin could miss a collider that sits off it.
        const Vec3 centre = o.transform().transformPoint(c->center());
        const Vec3 px = engine::Camera::main(*rt)->worldToScreenPoint(centre, rt->screenWidth(), rt->screenHeight());
        tapAt({px.x, px.y}, finger);
    }
    // The press and the release each get their own frame. Without the frame after the release, a
    // following tap would find the button or finger still down and would not count as a new press.
    void tapAt(engine::Vec2 p, bool finger) {
        if (finger) {
            in().setTouch(0, p, true);
            frames(1);
            in().setTouch(0, p, false);
        } else {
            in().setMousePosition(p);
            in().setMouseButton(0, true);
            frames(1);
            in().setMouseButton(0, false);
        }
        frames(1);
    }
    void escape() {
        in().setKey("Escape", true);
        frames(1);
        in().setKey("Escape", false);
        frames(1);
    }
};

TEST_F(DemoScenes, StartScreenModelsOpenTheirScenesAndEscapeComesBack) {
    struct Case {
        const char* model;
        const char* scene;
        bool finger;  // a finger tap picks like a mouse click
    } cases[] = {{"bikeSport", "tolvar_JS", false},
                 {"bikeChop", "tolvar_JS_chop", true},
                 {"bikeMotard", "tolvar_JS_motard", false},
                 {"mobDevice", "tolvar_JS_mobile", true}};
    // The menu is loaded only once. Later cases start from wherever Escape led, so the assertion
    // at the top of the loop also checks the way back.
    load("tolvar_MainMenu");
    frames(5);
    for (const Case& c : cases) {
        ASSERT_EQ(rt->sceneName(), "tolvar_MainMenu");
        tap(c.model, c.finger);
        EXPECT_EQ(rt->sceneName(), c.scene) << c.model;
        frames(5);
        escape();
    }
    // The floor between the models opens nothing, clicked or tapped.
    for (bool finger : {false, true}) {
        // Pixel y counts up from the bottom edge, so 60 is low in the picture, below the models.
        tapAt({640, 60}, finger);
        EXPECT_EQ(rt->sceneName(), "tolvar_MainMenu");
    }
}

TEST_F(DemoScenes, EachRideSceneRidesUnderTheChaseCameraAndDials) {
    for (const char* scene : {"tolvar_JS", "tolvar_JS_chop", "tolvar_JS_motard"}) {
        SCOPED_TRACE(scene);
        load(scene);
        // Gives the bike time to settle on its wheels before the grounded check.
        frames(60);
        GameManager* gm = GameManager::instance(*rt);
        ASSERT_NE(gm, nullptr);
        ASSERT_EQ(gm->Player.size(), 1u);
        BikeController* bike = gm->Player[0]->getComponent<BikeController>();
        ASSERT_NE(bike, nullptr);
        EXPECT_EQ(gm->Player[0]->name, "rigid_bike");
        EXPECT_TRUE(gm->isgrounded);
        const SpeedoMeter& dials = component<SpeedoMeter>("Dashboard");
        EXPECT_EQ(dials.linkToBike.get(), bike);
        EXPECT_EQ(dials.topSpeed, 210);

        in().setKey("W", true);
        frames(180);
        in().setKey("W", false);
        EXPECT_GT(bike->bikeSpeed, 20) << scene;
        EXPECT_FALSE(bike->crashed);
        // Exact equality holds only if the dials read the speed after the bike has updated it in
        // the same frame. No frame runs between releasing W and this line.
        EXPECT_EQ(dials.speed, bike->bikeSpeed);
        // The chase camera hangs behind the bike's camera target.
        const camSwitcher& chase = component<camSwitcher>("CameraRig");
        const engine::Transform& target = chase.cameraTarget[0]->transform();
        // Points from the camera to the target, so a positive dot product with the target's
        // forward means the camera is behind. With the target at the origin facing +z and the
        // camera at (0, 2, -4), this is (0, -2, 4) and the dot is 4. The distance check below
        // leaves out height.
        const Vec3 toTarget = target.position() - chase.backCamera->transform().position();
        EXPECT_GT(glm::dot(toTarget, target.forward()), 0);
        EXPECT_LT(std::hypot(toTarget.x, toTarget.z), 6);
        EXPECT_GT(chase.backCamera->fieldOfView, 60);  // widened under throttle
    }
}

TEST_F(DemoScenes, MobileSceneDrivesTheTestVehicleUnderTheOrbitCamera) {
    load("tolvar_JS_mobile");
    frames(30);
    ASSERT_TRUE(FixedTouchField::instance);
    OrbitMovement* orbit = OrbitMovement::instance.get();
    ASSERT_NE(orbit, nullptr);
    engine::SceneObject& car = *rt->find("TestCar");
    // One frame of Space has to be enough: the car must still be driving 120 frames after the key
    // is let go.
    in().setKey("Space", true);
    frames(1);
    in().setKey("Space", false);
    frames(120);
    EXPECT_TRUE(car.getComponent<carScript>()->go);
    EXPECT_GT(car.getComponent<engine::RigidBody>()->velocity().z, 1);
    // Turning an offset keeps its length, so the distance can be checked whatever angle the orbit
    // camera has reached.
    EXPECT_NEAR(glm::distance(orbit->transform().position(), car.transform().position()),
                glm::length(Vec3(orbit->xpos, orbit->ypos, orbit->distance)), 0.05f);
}

}  // namespace
