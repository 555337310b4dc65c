#pragma once
// A bike that holds still over a flat ground, for the components that sit beside the bike
// controller. The controller is disabled, so its public state is whatever a test writes; its
// wheels still find the ground every physics step. Runs at 50 frames per second give one
// physics step per frame.
#include "Scripts/GameConstant.h"
#include "app/Runner.h"
#include "engine/core/Json.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rig {

inline constexpr float kStep = engine::Time::kFixedDeltaTime;

// The bike body "rigid_bike" 0.4 m above the ground, wheels 0.7 m ahead of and behind its centre.
inline engine::Json bikeScene(const engine::Json& extraBikeComponents = engine::Json::array()) {
    engine::Json scene = engine::Json::parse(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]},
      {"name": "rigid_bike", "position": [0, 0.4, 0],
       "components": [
         {"type": "AudioSource", "fields": {"loop": true, "playOnAwake": false}},
         {"type": "BikeController", "enabled": false, "fields": {
            "coll_frontWheel": "rigid_bike/coll_front_wheel", "coll_rearWheel": "rigid_bike/coll_rear_wheel",
            "meshFrontWheel": "rigid_bike/meshFront", "meshRearWheel": "rigid_bike/meshRear",
            "CoM": "rigid_bike/CoM", "rearPendulumn": "rigid_bike/swingArm",
            "steeringWheel": "rigid_bike/bar", "suspensionFront_down": "rigid_bike/fork",
            "GearRatio": [3, 2, 1.5, 1], "MinEngineRPM": 3000, "MaxEngineRPM": 8000,
            "EngineRedline": 9000, "frontBrakePower": 1000,
            "Cameras": ["rigid_bike/cam0", "rigid_bike/cam1", "rigid_bike/cam2"]}}
       ],
       "children": [
         {"name": "coll_front_wheel", "position": [0, 0, 0.7], "components": [{"type": "PhysicsWheel"}]},
         {"name": "coll_rear_wheel", "position": [0, 0, -0.7], "components": [{"type": "PhysicsWheel"}]},
         {"name": "meshFront"}, {"name": "meshRear"}, {"name": "CoM"},
         {"name": "swingArm"}, {"name": "bar"}, {"name": "fork"},
         {"name": "cam0"}, {"name": "cam1"}, {"name": "cam2"}
       ]}
    ]})");
    for (const engine::Json& c : extraBikeComponents) scene["objects"][1]["components"].push_back(c);
    return scene;
}

struct Fixture : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    BikeController* bike = nullptr;

    void TearDown() override { rt.reset(); }

    void start(const engine::Json& scene, int width = 1280, int height = 720) {
        rt = app::makeRuntime(app::defaultAssetDir(), width, height, true);
        rt->spawnFromJson(scene, "test scene");
        bike = nullptr;  // a scene without the bike (a test may start twice)
        if (engine::SceneObject* b = rt->find("rigid_bike")) bike = b->getComponent<BikeController>();
        // The controller never starts, so it never derives its brake torque: the rig's is 1000 N·m.
        if (bike) bike->frontBrakeTorque = 1000;
    }
    void frames(int n = 1, float dt = kStep) {
        for (int i = 0; i < n; ++i) rt->frame(dt);
    }
    engine::Input& in() { return rt->system<engine::Input>(); }
    engine::PhysicsWheel& front() { return *bike->coll_frontWheel; }
    engine::PhysicsWheel& rear() { return *bike->coll_rearWheel; }
    void setRearStiffness(float s) {
        engine::WheelFrictionCurve c = rear().sidewaysFriction();
        c.stiffness = s;
        rear().setSidewaysFriction(c);
    }
    engine::SceneObject& obj(const std::string& path) {
        engine::SceneObject* o = rt->findPath(path);
        if (!o) o = rt->find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
};

}  // namespace rig
