#pragma once
// The start screen of the demonstration scenes: the camera and the phone model sway slowly
// about yaw 0, three labels are drawn over them, and tapping a bike model (or the phone) opens
// its demonstration scene.
#include "engine/core/Registry.h"

#include <string>
#include <string_view>

class startScript : public engine::Component {
    WHEELIE_COMPONENT(startScript)
public:
    float camShift = 0.25f;  // degrees of yaw per second of the menu camera; the sign flips
    float devShift = 0.25f;  // degrees of yaw per second of the phone model
    engine::Ref<engine::SceneObject> menuCam;
    engine::Ref<engine::SceneObject> mobileDevice;

    static constexpr float kCamSwayRate = 0.25f;  // degrees per second
    static constexpr float kDevSwayRate = 10.5f;

    void onUpdate() override;
    void onGui() override;

    // The scene a tap on an object of this name opens; empty for any other name.
    static std::string sceneFor(std::string_view objectName);

    static void reflect(engine::TypeBuilder<startScript>& t);

private:
    void sway(engine::SceneObject& o, float& shift, float rate);
    void pick(engine::Vec2 pointer);
};
