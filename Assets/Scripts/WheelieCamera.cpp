#include "Scripts/WheelieCamera.h"

#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"

#include <cmath>

void WheelieCamera::reflect(engine::TypeBuilder<WheelieCamera>& t) {
    t.field("target", &WheelieCamera::target)
        .field("offset", &WheelieCamera::offset)
        .field("lookHeight", &WheelieCamera::lookHeight)
        .field("turnRate", &WheelieCamera::turnRate);
}

void WheelieCamera::onStart() {
    if (const engine::SceneObject* t = target.get()) {
        const engine::Vec3 f = t->transform().forward();
        yaw_ = glm::degrees(std::atan2(f.x, f.z));
    }
}

void WheelieCamera::onLateUpdate() {
    const engine::SceneObject* t = target.get();
    if (!t) return;
    const engine::Transform& tt = t->transform();
    // The heading alone: a wheelie pitches the bike but must not pitch the view. The heading is
    // the bike's forward laid flat; pointing almost straight up or down it says nothing, so the
    // camera keeps the last one.
    const engine::Vec3 f = tt.forward();
    if (f.x * f.x + f.z * f.z > 0.04f) {
        const float wanted = glm::degrees(std::atan2(f.x, f.z));
        yaw_ += engine::deltaAngle(yaw_, wanted) * engine::clamp01(turnRate * time().deltaTime());
    }
    const engine::Quat heading = engine::angleAxis(yaw_, engine::kUp);
    const engine::Vec3 focus = tt.position() + engine::Vec3(0, lookHeight, 0);
    const engine::Vec3 eye = tt.position() + heading * offset;
    transform().setPosition(eye);
    transform().setRotation(engine::lookRotation(focus - eye));
}
