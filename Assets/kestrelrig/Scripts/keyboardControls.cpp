/*
 * Copies the keys and axes of each frame into the shared control hub and, in the same update, runs
 * the wheelie meter. Key 2 decides which half of the meter runs: while held it may start, count or
 * end a wheelie, and when not held it ends one still in progress. The meter runs before the brake
 * and reverse fields are refreshed, so it judges a frame by the values left from before. Without a
 * hub the update does nothing, and the meter functions rely on that check.
 */
#include "kestrelrig/Scripts/keyboardControls.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "Scripts/addcoins.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Numbers.h"
#include "engine/physics/PhysicsWheel.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <algorithm>
#include <cstdio>
#include <glm/glm.hpp>

// The counter and the wheelie flag are registered with a getter alone, unlike the two references.
void keyboardControls::reflect(engine::TypeBuilder<keyboardControls>& t) {
    t.field("ctrlHub", &keyboardControls::ctrlHub)
        .field("outsideControls", &keyboardControls::outsideControls)
        .property("distance", [](const keyboardControls& k) { return k.distance; })
        .property("once", [](const keyboardControls& k) { return k.once; });
}

void keyboardControls::onStart() {
    ctrlHub = find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
}

// Both keys together cancel out, 0.5 going to 0.6 and back; with neither, the lean drops to 0 at
// once instead of ramping down.
float keyboardControls::ramp(float value, bool up, bool down) {
    if (up) value = std::min(value + kLeanStep, 1.0f);
    if (down) value = std::max(value - kLeanStep, -1.0f);
    if (!up && !down) value = 0;
    return value;
}

void keyboardControls::onUpdate() {
    controlHub* hub = outsideControls.get();
    if (!hub) return;
    const engine::Input& in = runtime().system<engine::Input>();
    const bool fullThrottleKey = in.getKey("2");

    if (!fullThrottleKey) {
        // A full axis of 1 becomes about 0.899, while -1 stays -1.
        const float axis = in.getAxis("Vertical");
        // Braking passes unchanged; only the positive side is scaled down.
        hub->Vertical = axis < 0 ? axis : axis / kAxisDivisor;
    }
    hub->Horizontal = in.getAxis("Horizontal");
    if (fullThrottleKey) {
        wheelieHeldStep();
        hub->Vertical = 1;
    } else {
        wheelieEndStep();
        showPrompt(false);
    }

    hub->VerticalMassShift = ramp(hub->VerticalMassShift, in.getKey("F"), in.getKey("V"));
    hub->HorizontalMassShift = ramp(hub->HorizontalMassShift, in.getKey("E"), in.getKey("Q"));
    if (in.getKeyDown("Z")) hub->ESPMode = !hub->ESPMode;
    hub->rearBrakeOn = in.getKey("X");
    hub->restartBike = in.getKey("R");
    hub->fullRestartBike = in.getKey("Right Shift");
    // The request lasts one update: the next one without a new press clears it.
    if (in.getKeyDown("C")) {
        hub->reverse = true;
        reverseIndicatorStep();
    } else {
        hub->reverse = false;
    }
}

// ---- the wheelie meter ---------------------------------------------------------------------
// A wheelie, for the meter, runs while key 2 is held from the moment the front wheel lifts until
// it comes down, the key goes up or the bike crashes. It counts the frames of a real wheelie
// (front wheel up, rear wheel down, above 10 km/h, no rear brake, no reverse, the game running)
// and at its end adds the straight-line metres between the two markers and the counter to the
// level's distance. A crash ends it with nothing paid.

namespace {

std::string positionText(const engine::Vec3& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return buf;
}

void showIndicator(const engine::Ref<engine::UiText>& t, bool shown) {
    if (engine::UiText* p = t.get(); p && p->object().activeSelf() != shown) p->object().setActive(shown);
}

constexpr float kCountedAboveKmh = 10;

}  // namespace

// Each limit belongs to the lower band: 15 is still green, 16 is red, and 101 upwards is white.
engine::Color keyboardControls::counterColour(int distance) {
    if (distance <= 15) return {0, 1, 0, 1};
    if (distance <= 40) return {1, 0, 0, 1};
    if (distance <= 70) return {0, 1, 1, 1};
    if (distance <= 100) return {1, 235.0f / 255, 4.0f / 255, 1};
    return {1, 1, 1, 1};
}

engine::SceneObject* keyboardControls::selectedBike() const {
    GameManager* gm = GameManager::instance(*this);
    const int i = GameConstant::of(*this).Bikeselection;
    if (!gm || i < 0 || i >= static_cast<int>(gm->Player.size())) return nullptr;
    return gm->Player[static_cast<size_t>(i)].get();
}

void keyboardControls::showPrompt(bool shown) {
    GameManager* gm = GameManager::instance(*this);
    if (!gm) return;
    showIndicator(gm->WheelingShow, shown);
    showIndicator(gm->WheelingShowtext, shown);
}

bool keyboardControls::frontWheelUp(const BikeController& c) { return c.isFrontWheelInAir && !c.crashed; }

// Stricter than the start condition: a jump with both wheels off the ground starts a wheelie but
// adds no frames, and neither does a speed of exactly 10.
bool keyboardControls::counts(const BikeController& c, const controlHub& hub) const {
    const bool rearDown = c.coll_rearWheel && c.coll_rearWheel->isGrounded();
    return frontWheelUp(c) && rearDown && c.bikeSpeed > kCountedAboveKmh && !hub.rearBrakeOn && !hub.reverse;
}

void keyboardControls::wheelieHeldStep() {
    GameManager* gm = GameManager::instance(*this);
    if (!gm) return;
    engine::SceneObject* bike = selectedBike();
    const BikeController* c = bike_.of(bike);
    showPrompt(c && !c->crashed);
    // A stopped game (pause, success, failure) neither starts, ends nor counts a wheelie.
    if (!c || time().timeScale <= 0) return;
    // A crash makes frontWheelUp false, so it ends the wheelie here too. This test and the start
    // below need opposite wheel states, so one frame cannot do both.
    if (once && !frontWheelUp(*c)) wheelieEndStep();
    if (!once && frontWheelUp(*c)) {
        log().info("DistanceCheck1");
        if (engine::SceneObject* first = gm->FirstPoint.get(); first && bike) {
            first->transform().setPosition(bike->transform().position());
            log().info("Firstpoint" + positionText(first->transform().position()));
        }
        once = true;
    }
    if (once && counts(*c, *outsideControls)) {
        distance += 1;
        if (engine::UiText* t = gm->distancetext.get()) t->text = engine::formatWhole(distance);
    }
}

void keyboardControls::wheelieEndStep() {
    // Called on every frame without key 2, so the flag lets just the first call through; clearing
    // it at once means a wheelie is settled a single time.
    if (!once) return;
    once = false;
    log().info("DistanceCheckComplete");
    GameManager* gm = GameManager::instance(*this);
    if (!gm) return;
    const BikeController* c = bike_.of(selectedBike());
    const bool crashed = c && c->crashed;
    engine::SceneObject* first = gm->FirstPoint.get();
    engine::SceneObject* second = gm->SecondPoint.get();
    if (engine::SceneObject* bike = selectedBike(); bike && second)
        second->transform().setPosition(bike->transform().position());
    // The metres are added even with the rear brake or reverse on, but not after a crash. With the
    // markers 12 m apart and 30 frames counted, the total rises by 12 here and by 30 further down.
    if (first && second && !crashed)
        gm->distanceSave =
            glm::distance(first->transform().position(), second->transform().position()) + gm->distanceSave;
    log().info(engine::formatGeneral(gm->distanceSave));
    if (second) log().info("Secondpoint" + positionText(second->transform().position()));
    // Must come before the counter is cleared below, or the colour would be lost; a crash passes 0
    // and so shows green.
    if (engine::UiText* t = gm->distancetext.get()) t->color = counterColour(crashed ? 0 : distance);
    if (crashed) {
        distance = 0;
        if (engine::UiText* t = gm->distancetext.get()) t->text = engine::formatWhole(distance);
        return;
    }
    if (distance >= 16)
        if (engine::SceneObject* o = findWithTag("GameManager"))
            if (auto* bonus = o->getComponent<addcoins>()) bonus->adding();
    // Not null, because both ways into this function start in onUpdate after its hub check; a new
    // caller must ensure the same.
    const controlHub* hub = outsideControls.get();
    // With either one on, the counter is neither paid nor cleared: 20 frames kept here and 10 from
    // the next wheelie are then paid as 30.
    if (!hub->rearBrakeOn && !hub->reverse) {
        gm->distanceSave += static_cast<float>(distance);
        if (engine::UiText* t = gm->ShowDistance.get()) t->text = engine::formatWhole(gm->distanceSave);
        if (engine::SceneObject* panel = gm->CoinAnimatedpanel.get()) panel->setActive(true);
        distance = 0;
        if (engine::UiText* t = gm->distancetext.get()) t->text = engine::formatWhole(distance);
    }
}

// The ride manager sets both indicators again from the bike in its next frame update.
void keyboardControls::reverseIndicatorStep() {
    GameManager* gm = GameManager::instance(*this);
    if (!gm) return;
    // Lights R and hides D on each press, without looking at the current direction.
    if (engine::UiImage* r = gm->R.get()) r->object().setActive(true);
    if (engine::UiImage* d = gm->D.get()) d->object().setActive(false);
}
