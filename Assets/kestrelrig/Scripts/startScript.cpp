/*
 * Runs a menu screen: each update sways two objects and turns a pointer press into a ray that may
 * load a scene, while the GUI pass draws three labels. The name of the object hit is the sole link
 * between a model and its scene, so renaming a model breaks its tap.
 */
#include "kestrelrig/Scripts/startScript.h"

#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"

void startScript::reflect(engine::TypeBuilder<startScript>& t) {
    t.field("camShift", &startScript::camShift)
        .field("devShift", &startScript::devShift)
        .field("menuCam", &startScript::menuCam)
        .field("mobileDevice", &startScript::mobileDevice);
}

std::string startScript::sceneFor(std::string_view objectName) {
    if (objectName == "bikeSport") return "tolvar_JS";
    if (objectName == "bikeChop") return "tolvar_JS_chop";
    if (objectName == "bikeMotard") return "tolvar_JS_motard";
    if (objectName == "mobDevice") return "tolvar_JS_mobile";
    return {};
}

// Turns about its own up axis, heading back once it is 1 to 5 degrees past yaw 0 either way.
void startScript::sway(engine::SceneObject& o, float& shift, float rate) {
    o.transform().rotateSelf({0, shift * time().deltaTime(), 0});
    const float y = o.transform().eulerAngles().y;
    // With yaw read as 0 to 360, the object swings between about 1 and 359: 1.2 turns it back and
    // 358.8 sends it forward again. From a start at 90 it first goes on round through 0. The
    // initial shift is just a starting speed, replaced by rate at the first limit.
    if (y >= 1 && y <= 5) shift = -rate;
    if (y >= 5 && y <= 359) shift = rate;
}

void startScript::onUpdate() {
    if (engine::SceneObject* cam = menuCam.get()) sway(*cam, camShift, kCamSwayRate);
    if (engine::SceneObject* dev = mobileDevice.get()) sway(*dev, devShift, kDevSwayRate);
    // A mouse click or a finger tap alike.
    if (runtime().system<engine::Input>().primaryPointerDown())
        pick(runtime().system<engine::Input>().primaryPointerPosition());
}

void startScript::pick(engine::Vec2 pointer) {
    engine::Runtime& rt = runtime();
    const engine::Camera* cam = engine::Camera::main(rt);
    if (!cam) return;
    const engine::Ray ray = cam->screenPointToRay(pointer, rt.screenWidth(), rt.screenHeight());
    engine::RaycastHit hit;
    if (!rt.system<engine::PhysicsWorld>().raycast(ray.origin, ray.direction, cam->farClip, hit) || !hit.collider)
        return;
    // The name comes from the object holding the collider, so a collider on a differently named
    // child opens nothing.
    const std::string scene = sceneFor(hit.collider->object().name);
    if (!scene.empty()) rt.loadScene(scene);
}

void startScript::onGui() {
    engine::Gui& gui = runtime().system<engine::Gui>();
    gui.setColor(engine::Color::white());
    gui.setMatrix({});
    const int W = runtime().screenWidth(), H = runtime().screenHeight();
    const double w = W, h = H;
    auto f = [](double v) { return static_cast<float>(v); };
    // "/" between the integer screen sizes truncates on purpose; the other corners are real.
    gui.label({f(w / 2.5), f(H / 20), 100, 90}, "Welcome to", 40, engine::Color::white());
    // On a screen 720 pixels high, H / 7 gives 102, not 102.86.
    gui.label({f(w / 3.2), f(H / 7), 100, 90}, "KESTRELRIG", 40, engine::Color::white());
    gui.label({f(w / 2.6), f(h / 1.1), 100, 90}, "Choose your bike", 30, engine::Color::white());
}
