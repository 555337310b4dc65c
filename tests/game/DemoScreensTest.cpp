/*
 * Runs the start screen, the way back to it and the test vehicle in small scenes written as JSON,
 * so the shipped scenes cannot affect the results. Each test opens its scene in a fresh runtime,
 * sends mouse or key input across whole frames, then reads GUI calls, transforms, wheel torque or
 * the scene name. A scene spawned from JSON has an empty name, so a name appears only once
 * something has loaded a scene. The stub asset folder is shared by the tests of one process. The
 * camera ray test needs none of this and builds a bare runtime of its own.
 */
#include "BikeRig.h"

#include "engine/Engine.h"
#include "engine/gui/Gui.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/render/Camera.h"
#include "kestrelrig/Scripts/carScript.h"
#include "kestrelrig/Scripts/startScript.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using engine::Vec2;
using engine::Vec3;

namespace {

namespace fs = std::filesystem;

// The game's assets with one-object stand-ins for the demonstration scenes, so a load shows
// which scene a tap asked for whatever those scenes hold.
struct StubAssets {
    // The process id keeps test processes running side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("wheelie-demo-" + std::to_string(::getpid()));
    StubAssets() {
        // Clears what an earlier process with the same id may have left; creating a link that
        // already exists would throw.
        fs::remove_all(dir);
        fs::create_directories(dir / "Scenes");
        // These folders are linked to the real assets, while Scenes is a real directory, so the
        // stub files written below never land among the game's own scenes.
        for (const char* sub : {"Audio", "Textures", "Prefabs"})
            fs::create_directory_symlink(app::defaultAssetDir() / sub, dir / sub);
        for (const char* scene :
             {"tolvar_MainMenu", "tolvar_JS", "tolvar_JS_chop", "tolvar_JS_motard", "tolvar_JS_mobile"})
            std::ofstream(dir / "Scenes" / (std::string(scene) + ".scene.json"))
                << R"({"objects": [{"name": "stub"}]})";
    }
    // Takes the error code form because an exception leaving a destructor would end the program.
    // Removal deletes the links themselves and does not follow them, so the real assets stay.
    ~StubAssets() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const fs::path& stubAssets() {
    // Built on the first call and destroyed at process exit, so the returned path stays valid for
    // every test.
    static const StubAssets assets;
    return assets.dir;
}

struct Demo : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    // Replaces any earlier runtime, so references into the previous scene must not be used after a
    // second call. The one frame at the end lets components start and draw before the test looks.
    void open(const std::string& json, int w = 1280, int h = 720) {
        rt = app::makeRuntime(stubAssets(), w, h, true);
        rt->spawnFromJson(engine::Json::parse(json), "demo test");
        rt->frame(1.0f / 60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt->frame(1.0f / 60);
    }
    void tap(Vec2 pixel) {
        rt->system<engine::Input>().setMousePosition(pixel);
        rt->system<engine::Input>().setMouseButton(0, true);
        frames(1);
        rt->system<engine::Input>().setMouseButton(0, false);
        frames(1);
    }
    void press(const char* key) {
        rt->system<engine::Input>().setKey(key, true);
        frames(1);
        rt->system<engine::Input>().setKey(key, false);
        frames(1);
    }
    engine::SceneObject& obj(const char* name) {
        engine::SceneObject* o = rt->find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
};

// ---- start screen -------------------------------------------------------------------------

const char* const kStart = R"({"objects": [
  {"name": "MenuCam", "tag": "MainCamera", "position": [0, 1, -10], "components": [{"type": "Camera"}]},
  {"name": "Menu", "components": [{"type": "startScript", "fields": {"menuCam": "MenuCam", "mobileDevice": "mobDevice"}}]},
  {"name": "bikeSport", "position": [-3, 1, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "bikeChop", "position": [0, 1, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "bikeMotard", "position": [3, 1, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "mobDevice", "position": [0, 3, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "crate", "position": [0, -1, 0], "components": [{"type": "BoxCollider"}]}
]})";

TEST_F(Demo, StartScreenLabels) {
    open(kStart);
    std::vector<engine::GuiCall> labels;
    for (const engine::GuiCall& c : rt->system<engine::Gui>().calls())
        if (c.kind == engine::GuiCall::Kind::Label) labels.push_back(c);
    ASSERT_EQ(labels.size(), 3u);
    struct Want {
        const char* text;
        int size;
        float x, y;
    } want[] = {
        {"Welcome to", 40, 512, 36}, {"KESTRELRIG", 40, 400, 102}, {"Choose your bike", 30, 1280 / 2.6f, 720 / 1.1f}};
    // Positions are compared with a tolerance because the last label's are fractions of the
    // screen: 1280 / 2.6 is about 492.3 and 720 / 1.1 about 654.5.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(labels[i].text, want[i].text);
        EXPECT_EQ(labels[i].fontSize, want[i].size) << want[i].text;
        EXPECT_NEAR(labels[i].rect.x, want[i].x, 1e-3f) << want[i].text;
        EXPECT_NEAR(labels[i].rect.y, want[i].y, 1e-3f) << want[i].text;
        EXPECT_EQ(labels[i].rect.width, 100);
        EXPECT_EQ(labels[i].rect.height, 90);
        EXPECT_EQ(labels[i].color, engine::Color::white());
    }
}

TEST_F(Demo, CameraAndPhoneSwayAcrossYawZero) {
    open(kStart);
    startScript& s = *obj("Menu").getComponent<startScript>();
    bool camBack = false, devBack = false, devOn = false;
    // Yaw wraps at zero, so half a degree to the left reads as 359.5 and both ends of the range
    // must pass. The margin allows one frame's step past the one degree limit: taking the shifts
    // as degrees a second, 10.5 / 60 is 0.175, under 0.2, and 0.25 / 60 is about 0.004, under
    // 0.01.
    auto near0 = [](float yaw, float margin) { return yaw <= 1 + margin || yaw >= 359 - margin; };
    for (int i = 0; i < 60 * 20; ++i) {
        frames(1);
        const float cam = obj("MenuCam").transform().eulerAngles().y;
        const float dev = obj("mobDevice").transform().eulerAngles().y;
        ASSERT_TRUE(near0(cam, 0.01f)) << "frame " << i << " yaw " << cam;
        ASSERT_TRUE(near0(dev, 0.2f)) << "frame " << i << " yaw " << dev;
        // These flags stay set once seen. devOn needs a positive shift after a negative one, so it
        // proves a second turn and not just the starting direction.
        camBack = camBack || s.camShift < 0;
        devBack = devBack || s.devShift < 0;
        devOn = devOn || (devBack && s.devShift > 0);
    }
    EXPECT_TRUE(camBack);
    EXPECT_TRUE(devBack);
    EXPECT_TRUE(devOn);
    // Turning round may flip only the sign. Both sizes are exact in binary, so plain equality
    // works.
    EXPECT_TRUE(s.camShift == 0.25f || s.camShift == -0.25f);
    EXPECT_TRUE(s.devShift == 10.5f || s.devShift == -10.5f);
}

TEST_F(Demo, TappingAModelOpensItsScene) {
    struct Case {
        const char* object;
        const char* scene;
    } cases[] = {{"bikeSport", "tolvar_JS"},
                 {"bikeChop", "tolvar_JS_chop"},
                 {"bikeMotard", "tolvar_JS_motard"},
                 {"mobDevice", "tolvar_JS_mobile"},
                 {"crate", ""}};
    for (const Case& c : cases) {
        // Every case needs a new start screen, since a successful tap replaces the scene. The
        // crate has a collider but no scene, so being hit is not enough to open something.
        open(kStart);
        const engine::Camera& cam = *obj("MenuCam").getComponent<engine::Camera>();
        const Vec3 p = cam.worldToScreenPoint(obj(c.object).transform().position(), 1280, 720);
        tap({p.x, p.y});
        EXPECT_EQ(rt->sceneName(), c.scene) << c.object;
    }
    // Empty space (the sky over the models) opens nothing, and a tap needs the button going down.
    open(kStart);
    tap({5, 715});
    // The camera stands level with bikeChop and faces it, so the middle of the screen lies over
    // that model. Hovering there without a press must load nothing.
    rt->system<engine::Input>().setMousePosition({640, 360});
    frames(3);
    EXPECT_EQ(rt->sceneName(), "");
    EXPECT_NE(rt->find("Menu"), nullptr);
}

TEST(CameraRay, PassesThroughThePixelItWasCastFrom) {
    engine::Runtime rt(engine::RuntimeSettings{});
    engine::installEngine(rt);
    engine::SceneObject& o = rt.createObject("cam");
    o.transform().setPosition({2, 3, -4});
    o.transform().setEulerAngles({15, 40, 5});
    engine::Camera& cam = o.addComponent<engine::Camera>();
    cam.fieldOfView = 50;
    cam.viewport = {0.25f, 0.1f, 0.5f, 0.8f};
    // The viewport covers x from 320 to 960 and y from 72 to 648 on a 1280 by 720 screen. The
    // pixels are its centre, two opposite corners and a point between, so a ray that ignored the
    // viewport would miss.
    const Vec2 pixels[] = {{640, 360}, {320, 72}, {960, 648}, {400, 500}};
    for (Vec2 px : pixels) {
        const engine::Ray ray = cam.screenPointToRay(px, 1280, 720);
        EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
        // Two depths, because a ray with a wrong direction could still cross the right pixel at
        // one of them.
        for (float d : {1.0f, 25.0f}) {
            const Vec3 back = cam.worldToScreenPoint(ray.at(d), 1280, 720);
            EXPECT_NEAR(back.x, px.x, 1e-2f);
            EXPECT_NEAR(back.y, px.y, 1e-2f);
        }
        // It starts on the near plane.
        EXPECT_NEAR(cam.worldToScreenPoint(ray.origin, 1280, 720).z, cam.nearClip, 1e-4f);
    }
}

// ---- back to the start screen, and the test vehicle ---------------------------------------

TEST_F(Demo, EscapeGoesBackToTheStartScreen) {
    open(R"({"objects": [{"name": "Exit", "components": [{"type": "toMainMenu"}]}]})");
    // Another key first, to show that it is Escape and not just any press that leaves.
    press("Space");
    EXPECT_EQ(rt->sceneName(), "");
    // Sets the key directly instead of using press, so that only one frame runs and the load must
    // be complete by its end.
    rt->system<engine::Input>().setKey("Escape", true);
    frames(1);
    EXPECT_EQ(rt->sceneName(), "tolvar_MainMenu");
    EXPECT_EQ(rt->find("Exit"), nullptr);
}

TEST_F(Demo, SpaceStartsTheTestVehicleOnceAndForAll) {
    // FR is a wheel the script is not given, so its torque must stay zero while RR and RL are
    // driven.
    open(R"({"objects": [{"name": "Car", "components": [
        {"type": "carScript", "fields": {"wheelRR": "Car/RR", "wheelRL": "Car/RL", "enginePower": 300}}],
      "children": [{"name": "RR", "components": [{"type": "PhysicsWheel"}]},
                   {"name": "RL", "components": [{"type": "PhysicsWheel"}]},
                   {"name": "FR", "components": [{"type": "PhysicsWheel"}]}]}]})");
    carScript& car = *obj("Car").getComponent<carScript>();
    auto wheel = [&](const char* n) -> engine::PhysicsWheel& {
        return *rt->findPath(std::string("Car/") + n)->getComponent<engine::PhysicsWheel>();
    };
    frames(3);
    EXPECT_EQ(wheel("RR").motorTorque, 0);
    press("Space");
    EXPECT_TRUE(car.go);
    EXPECT_EQ(wheel("RR").motorTorque, 300);
    EXPECT_EQ(wheel("RL").motorTorque, 300);
    EXPECT_EQ(wheel("FR").motorTorque, 0);
    // A second press would stop the car if Space were a toggle.
    press("Space");
    EXPECT_TRUE(car.go);
    EXPECT_EQ(wheel("RR").motorTorque, 300);
    // Driven every frame, not just once.
    wheel("RL").motorTorque = 0;
    frames(1);
    EXPECT_EQ(wheel("RL").motorTorque, 300);
}

}  // namespace
