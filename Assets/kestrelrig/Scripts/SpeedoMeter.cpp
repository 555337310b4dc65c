#include "kestrelrig/Scripts/SpeedoMeter.h"

#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"

#include <algorithm>

namespace {
const char* const kBikeName = "rigid_bike";
}

void SpeedoMeter::reflect(engine::TypeBuilder<SpeedoMeter>& t) {
    t.field("GUIDashboard", &SpeedoMeter::GUIDashboard)
        .field("dashboardArrow", &SpeedoMeter::dashboardArrow)
        .field("topSpeed", &SpeedoMeter::topSpeed)
        .field("stopAngle", &SpeedoMeter::stopAngle)
        .field("topSpeedAngle", &SpeedoMeter::topSpeedAngle)
        .field("speed", &SpeedoMeter::speed)
        .field("chronoTex", &SpeedoMeter::chronoTex)
        .field("topRPM", &SpeedoMeter::topRPM)
        .field("stopRPMAngle", &SpeedoMeter::stopRPMAngle)
        .field("topRPMAngle", &SpeedoMeter::topRPMAngle)
        .field("RPM", &SpeedoMeter::RPM)
        .field("linkToBike", &SpeedoMeter::linkToBike)
        .method("findCurrentBike", &SpeedoMeter::findCurrentBike)
        .method("SetSpeedometerSettings", &SpeedoMeter::SetSpeedometerSettings);
}

BikeController* SpeedoMeter::lookUpBike() const {
    engine::SceneObject* bike = find(kBikeName);
    return bike ? bike->getComponent<BikeController>() : nullptr;
}

void SpeedoMeter::onStart() {
    linkToBike = lookUpBike();
    findCurrentBike();
}

void SpeedoMeter::findCurrentBike() {
    // Without the bike object no preset is applied here, and the ranges keep their current values.
    if (find(kBikeName)) startRoutine(SetSpeedometerSettings("sport"));
}

engine::Routine SpeedoMeter::SetSpeedometerSettings(std::string par) {
    if (par != "sport") co_return;
    topSpeed = 210;
    stopAngle = -215;
    topSpeedAngle = 0;
    topRPM = 12000;
    stopRPMAngle = -200;
    topRPMAngle = 0;
    co_await engine::seconds(0.5);
    // The bike may have been set up after us.
    linkToBike = lookUpBike();
}

void SpeedoMeter::onPhysicsStep() {
    // When the bike is gone the last values stay on the dials.
    if (const BikeController* bike = linkToBike.get()) {
        speed = bike->bikeSpeed;
        RPM = bike->EngineRPM;
    }
}

float SpeedoMeter::needleAngle(float value, float full, float stop, float top) {
    // Without a range (no preset yet) the needle rests at its stop angle instead of going NaN.
    const float share = full != 0 ? std::clamp(value / full, 0.0f, 1.0f) : 0.0f;
    // With the sport preset, 105 of 210 km/h is a share of 0.5 and gives −215 + 215 × 0.5 = −107.5
    // degrees.
    return stop + (top - stop) * share;
}

void SpeedoMeter::onGui() {
    engine::Gui& gui = runtime().system<engine::Gui>();
    // The dials are drawn untinted and unturned, whatever the pass's earlier users left.
    gui.setColor(engine::Color::white());
    gui.setMatrix({});
    const double W = runtime().screenWidth();
    const double H = runtime().screenHeight();
    // Texture sizes are whole pixels: "/" below is integer division on purpose.
    const int tw = GUIDashboard.width, th = GUIDashboard.height;
    const int cw = chronoTex.width, ch = chronoTex.height;
    const int aw = dashboardArrow.width, ah = dashboardArrow.height;
    auto f = [](double v) { return static_cast<float>(v); };

    // The faces sit at 85 % / 80 % (speed) and 70 % / 70 % (revolutions) of the screen, as far as
    // the screen allows: on a small one the speed face is kept kMargin inside the lower right
    // corner, and the revolution face moved left until it clears the speed face. Above 1080
    // pixels of height everything grows with the height, as the rest of the HUD does.
    constexpr float kMargin = 8;  // px
    const float k = std::max(1.0f, f(H / 1080.0));
    const float sw = f(tw / 2) * k, sh = f(th / 2) * k, rw = f(cw / 1.5) * k, rh = f(ch / 1.5) * k;
    const float sx = std::min(f(0.85 * W), f(W) - sw - kMargin), sy = std::min(f(0.8 * H), f(H) - sh - kMargin);
    gui.drawTexture({sx, sy, sw, sh}, GUIDashboard.name);
    const engine::Vec2 speedPivot{sx + f(tw / 4) * k, sy + f(th / 4) * k};
    const engine::GuiMatrix saved = gui.matrix();
    gui.rotateAroundPivot(needleAngle(speed, topSpeed, stopAngle, topSpeedAngle), speedPivot);
    gui.drawTexture({speedPivot.x, speedPivot.y - f(ah / 4) * k, f(aw / 2) * k, f(ah / 2) * k}, dashboardArrow.name);
    gui.setMatrix(saved);

    float rx = f(0.7 * W);
    const float ry = f(0.7 * H);
    if (rx + rw > sx && ry + rh > sy) rx = std::max(0.0f, sx - rw - kMargin);
    gui.drawTexture({rx, ry, rw, rh}, chronoTex.name);
    const engine::Vec2 rpmPivot{rx + f(cw / 3) * k, ry + f(ch / 3) * k};
    gui.rotateAroundPivot(needleAngle(RPM, topRPM, stopRPMAngle, topRPMAngle), rpmPivot);
    gui.drawTexture({rpmPivot.x, rpmPivot.y - f(ah / 3) * k, f(aw / 1.5) * k, f(ah / 1.5) * k}, dashboardArrow.name);
    gui.setMatrix(saved);
}
