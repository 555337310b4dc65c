// The bike's set-up from scene data: the editor's torque values are scaled once, and scene files
// with bike data the controller cannot ride on are refused when they load.
#include "Scripts/GameConstant.h"
#include "app/Runner.h"
#include "engine/core/Json.h"
#include "engine/core/SceneError.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// A small ride: the control hub, the ride manager, a floor and a bike whose controller fields
// the test may change.
engine::Json smallRide() {
    // The array order matters: the tests below patch by index, so the bike must stay object 3, its
    // controller component 2 and its rear wheel child 1. The floor is 1 m thick and centred at
    // -0.5, which puts its top at height 0.
    return engine::Json::parse(R"({"objects": [
      {"name": "gameScenario", "components": [{"type": "controlHub"}]},
      {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [100, 1, 100]}}]},
      {"name": "Bike", "position": [0, 0.6, 0], "tag": "Player",
       "components": [
         {"type": "RigidBody", "fields": {"mass": 180, "inertiaTensor": [20, 30, 12]}},
         {"type": "BoxCollider", "fields": {"center": [0, 0.2, 0], "size": [0.3, 0.4, 1.2]}},
         {"type": "BikeController", "fields": {
            "coll_frontWheel": "Bike/coll_front_wheel", "coll_rearWheel": "Bike/coll_rear_wheel",
            "meshFrontWheel": "Bike/coll_front_wheel/visual", "meshRearWheel": "Bike/coll_rear_wheel/visual",
            "CoM": "Bike/CoM", "rearPendulumn": "Bike/arm", "steeringWheel": "Bike/bar",
            "suspensionFront_down": "Bike/bar/fork",
            "GearRatio": [20, 14, 10], "MinEngineRPM": 3000, "MaxEngineRPM": 9000, "EngineRedline": 10000,
            "frontBrakePower": 100, "EngineTorque": 50,
            "crashAngle01": 60, "crashAngle02": 300, "crashAngle03": 50, "crashAngle04": 310,
            "normalCoM": -0.5, "CoMWhenCrahsed": 0.1}}
       ],
       "children": [
         {"name": "coll_front_wheel", "position": [0, 0, 0.7],
          "components": [{"type": "PhysicsWheel", "fields": {"radius": 0.3, "suspensionDistance": 0.15}}],
          "children": [{"name": "visual"}]},
         {"name": "coll_rear_wheel", "position": [0, 0, -0.7],
          "components": [{"type": "PhysicsWheel", "fields": {"radius": 0.3, "suspensionDistance": 0.15}}],
          "children": [{"name": "visual"}]},
         {"name": "CoM", "position": [0, -0.5, 0]}, {"name": "arm"},
         {"name": "bar", "children": [{"name": "fork", "position": [0, -0.4, 0]}]}
       ]}
    ]})");
}

// Scenes go through real files, because loadSceneNow takes a path and its errors quote that path.
// A test edits the JSON, hands it to write() and loads the path that comes back.
struct BikeSetup : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    std::filesystem::path dir;

    void SetUp() override {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        // The process id keeps test processes that run at the same time out of each other's
        // directory, which TearDown deletes whole.
        dir = std::filesystem::temp_directory_path() / ("wheelie_bikesetup_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The runtime goes first, so it is gone before the scene files it loaded are deleted.
        rt.reset();
        std::filesystem::remove_all(dir);
    }
    std::string write(const std::string& name, const engine::Json& scene) {
        const std::filesystem::path file = dir / (name + ".scene.json");
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path reaches the loader. A second call with the same name replaces the file.
        std::ofstream(file) << scene.dump(1);
        return file.string();
    }
};

TEST_F(BikeSetup, EditorBrakeAndTorqueAreScaledOnceAtStart) {
    rt->loadSceneNow(write("ride", smallRide()));
    // The controller starts in this frame and derives its torques: frontBrakePower 100 gives 3000,
    // a factor of 30, and EngineTorque 50 gives 1000, a factor of 20.
    rt->frame(0.02f);
    BikeController& bike = *rt->find("Bike")->getComponent<BikeController>();
    EXPECT_EQ(bike.frontBrakeTorque, 3000);
    EXPECT_EQ(bike.engineTorque, 1000);
    // Switching the component or its object off and on again does not scale them again.
    bike.setEnabled(false);
    // A frame runs while the component is off, so that off and on are two separate changes and do
    // not cancel out within one frame.
    rt->frame(0.02f);
    bike.setEnabled(true);
    rt->find("Bike")->setActive(false);
    rt->frame(0.02f);
    rt->findPath("Bike")->setActive(true);
    // Several frames give a repeated start the time to show. Scaling the scaled values once more
    // would give 90000 and 20000.
    for (int i = 0; i < 5; ++i) rt->frame(0.02f);
    EXPECT_EQ(bike.frontBrakeTorque, 3000);
    EXPECT_EQ(bike.engineTorque, 1000);
    // The scene's values stay as the scene gave them.
    EXPECT_EQ(bike.frontBrakePower, 100);
    EXPECT_EQ(bike.EngineTorque, 50);
}

TEST_F(BikeSetup, BikeDataTheControllerCannotRideIsRefusedWithFilePathAndProblem) {
    using Patch = std::function<void(engine::Json&)>;
    // Returns a reference into the scene, so an assignment through it changes the JSON that is
    // written out afterwards.
    auto controller = [](engine::Json& s) -> engine::Json& { return s["objects"][3]["components"][2]["fields"]; };
    struct Case {
        const char* name;
        Patch patch;
        const char* where;
        const char* problem;
    };
    // Each patch breaks one rule and leaves the rest of the bike valid. For the backwards range,
    // crashAngle03 becomes 320 while crashAngle04 stays 310; both are legal degrees, so only their
    // order is wrong. The marker case points CoM at the fork, which sits under the bar and is
    // therefore a grandchild of the body.
    const Case cases[] = {
        {"no_gears", [&](engine::Json& s) { controller(s)["GearRatio"] = engine::Json::array(); },
         "/objects/3/components/2", "GearRatio must have at least one gear"},
        {"wheel_without_radius",
         [](engine::Json& s) { s["objects"][3]["children"][1]["components"][0]["fields"]["radius"] = 0; },
         "/objects/3/children/1/components/0", "PhysicsWheel.radius must be above 0 m"},
        {"roll_past_360", [&](engine::Json& s) { controller(s)["crashAngle02"] = 400; }, "/objects/3/components/2",
         "crash angles must be degrees in [0, 360)"},
        {"negative_pitch", [&](engine::Json& s) { controller(s)["crashAngle03"] = -5; }, "/objects/3/components/2",
         "crash angles must be degrees in [0, 360)"},
        {"crash_range_backwards", [&](engine::Json& s) { controller(s)["crashAngle03"] = 320; },
         "/objects/3/components/2", "crash ranges must run from the lower angle to the higher one"},
        {"marker_not_on_the_body", [&](engine::Json& s) { controller(s)["CoM"] = "Bike/bar/fork"; },
         "/objects/3/components/2", "CoM must be a direct child of the bike body"},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case keeps an earlier patch from causing the refusal that a later
        // case expects.
        engine::Json scene = smallRide();
        c.patch(scene);
        const std::string file = write(c.name, scene);
        try {
            rt->loadSceneNow(file);
            // Reached only when the load did not throw. An exception of another type is not caught
            // here and fails the test through gtest.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const engine::SceneError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(file), std::string::npos) << message;
            // The added colon makes the location match to its end, so an error at a deeper path,
            // such as a field below the component, does not pass.
            EXPECT_NE(message.find(std::string(c.where) + ":"), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}

// A level that changes a template bike is checked as well.
TEST_F(BikeSetup, ChangedTemplateBikeIsCheckedToo) {
    // The scene holds only the override, so the location expected below is the place in the
    // level's own "set" block and not one inside the template.
    const engine::Json scene = engine::Json::parse(R"({"objects": [
      {"template": "SportBike", "set": {"rigid_bike": {"BikeController": {"GearRatio": []}}}}]})");
    const std::string file = write("level", scene);
    try {
        rt->loadSceneNow(file);
        ADD_FAILURE() << "accepted";
    } catch (const engine::SceneError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(file + ": /objects/0/set/rigid_bike/BikeController:"), std::string::npos) << message;
        EXPECT_NE(message.find("GearRatio must have at least one gear"), std::string::npos) << message;
    }
}

// Each bike's own data rides: it loads, settles on its wheels and stays upright at rest.
TEST_F(BikeSetup, EachTemplateBikeStandsOnItsWheels) {
    for (const char* name : {"SportBike", "ChopperBike", "MotardBike"}) {
        engine::Json scene = smallRide();
        // The template takes the place of object 3, so hub, manager and floor stay the same for
        // each bike. It starts a little above the floor and has 150 frames of 0.02 s, 3 s in all,
        // to drop and settle.
        scene["objects"][3] = {{"template", name}, {"position", {0, 0.7, 0}}};
        rt->loadSceneNow(write(name, scene));
        for (int i = 0; i < 150; ++i) rt->frame(0.02f);
        engine::SceneObject* body = rt->findPath(std::string(name) + "/rigid_bike");
        ASSERT_NE(body, nullptr) << name;
        const BikeController& bike = *body->getComponent<BikeController>();
        const engine::Vec3 a = body->transform().localEulerAngles();
        EXPECT_FALSE(bike.crashed) << name;
        EXPECT_FALSE(bike.isFrontWheelInAir) << name;
        EXPECT_EQ(bike.bikeSpeed, 0) << name;
        // Euler angles near upright may read just above 0 or just below 360. Taking the smaller of
        // a and 360 - a turns 359 into 1, so a slight tilt counts the same in both directions.
        EXPECT_LT(std::min(a.x, 360 - a.x), 2) << name;
        EXPECT_LT(std::min(a.z, 360 - a.z), 1) << name;
    }
}

}  // namespace
