/*
 * Turns the state of the bike controller on the same object into sound. Start-up finds the bike's
 * own source, adds two more for the high layer and the skid, and plays the start sound while a
 * routine waits to begin the engine layers. After that each frame reads revolutions, gear, speed
 * and wheel state from the controller, and writes nothing back to it. The two skid flags carry
 * state between frames, so a skid sound starts when a slide begins and not again on each frame of
 * it.
 */
#include "kestrelrig/Scripts/BikeAudio.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

#include <cmath>

void BikeAudio::reflect(engine::TypeBuilder<BikeAudio>& t) {
    t.field("linkToBike", &BikeAudio::linkToBike)
        .field("lastGear", &BikeAudio::lastGear)
        .field("highRPMAudio", &BikeAudio::highRPMAudio)
        .field("skidSound", &BikeAudio::skidSound)
        .field("engineStartSound", &BikeAudio::engineStartSound)
        .field("gearingSound", &BikeAudio::gearingSound)
        .field("IdleRPM", &BikeAudio::IdleRPM)
        .field("highRPM", &BikeAudio::highRPM)
        .field("skid", &BikeAudio::skid)
        .field("isSkidingFront", &BikeAudio::isSkidingFront)
        .field("isSkidingRear", &BikeAudio::isSkidingRear)
        .field("engineSource", &BikeAudio::engineSource)
        .method("playEngineWorkSound", &BikeAudio::playEngineWorkSound);
}

void BikeAudio::onStart() {
    // The bike's own source comes first; take it before adding the two layers of our own.
    engineSource = object().getComponent<engine::AudioSource>();

    engine::AudioSource& high = object().addComponent<engine::AudioSource>();
    high.playOnAwake = false;
    high.loop = true;
    high.clip = highRPM;
    // Silent until the first update sets pitch and volume from the revolutions.
    high.pitch = 0;
    high.setVolume(0);
    highRPMAudio = &high;

    engine::AudioSource& skidSrc = object().addComponent<engine::AudioSource>();
    skidSrc.playOnAwake = false;
    skidSrc.loop = false;
    skidSrc.clip = skid;
    skidSrc.pitch = 1;
    skidSrc.setVolume(1);
    skidSound = &skidSrc;

    linkToBike = object().getComponent<BikeController>();
    if (engineSource) engineSource->playOneShot(engineStartSound);
    startRoutine(playEngineWorkSound());
    // Taking over the current gear keeps the first update from clicking for a shift that never
    // happened.
    if (linkToBike) lastGear = linkToBike->CurrentGear;
}

engine::Routine BikeAudio::playEngineWorkSound() {
    co_await engine::seconds(1);
    if (engine::AudioSource* idle = engineSource.get()) {
        idle->clip = IdleRPM;
        idle->play();
    }
    if (engine::AudioSource* high = highRPMAudio.get()) high->play();
}

void BikeAudio::restartSkid(bool& flag) {
    if (skidSound) skidSound->play();
    flag = true;
}

void BikeAudio::stopSkid(bool& flag) {
    if (skidSound) skidSound->stop();
    flag = false;
}

void BikeAudio::onUpdate() {
    const BikeController* bike = linkToBike.get();
    if (!bike) return;
    engine::AudioSource* idle = engineSource.get();
    engine::AudioSource* high = highRPMAudio.get();

    // A bike without a revolution range reads as idling rather than making the pitch NaN.
    const float r = bike->MaxEngineRPM != 0 ? std::fabs(bike->EngineRPM / bike->MaxEngineRPM) : 0.0f;
    // At 3000 of 6000 rpm r is 0.5: idle plays at pitch 1.5 and the high layer at 0.5, both at
    // half volume. The absolute value covers negative revolutions when rolling backwards.
    if (idle) {
        idle->pitch = 1 + r;
        idle->setVolume(1 - r);
    }
    if (high) {
        high->pitch = r;
        high->setVolume(r);
    }

    // R restarts the engine sound in every frame it is held, each time with a fresh routine. The
    // start sound of the frame before is cut off, so held R plays one start sound, not a pile.
    if (runtime().system<engine::Input>().getKey("R") && idle) {
        idle->stop();
        idle->stopOneShots();
        // Undoes the 1 + r set above in this same frame, so this has to come after the cross-fade.
        idle->pitch = 1;
        idle->playOneShot(engineStartSound);
        startRoutine(playEngineWorkSound());
    }

    // Compares gears once per frame, so a jump over several gears still gives one click.
    if (bike->CurrentGear != lastGear) {
        if (idle) idle->playOneShot(gearingSound);
        lastGear = bike->CurrentGear;
    }

    const float speed = bike->bikeSpeed;
    if (const engine::PhysicsWheel* rear = bike->coll_rearWheel.get()) {
        // The controller lowers this while the rear brake is held. At a steady 60 km/h it loses
        // 0.019 per physics step, so it first drops below 0.5 on step 27, at 0.487.
        const float s = rear->sidewaysFriction().stiffness;
        if (s < kSlideStiffness && !isSkidingRear && speed > kMinSkidSpeed)
            restartSkid(isSkidingRear);
        else if ((s >= kSlideStiffness && isSkidingRear) || speed <= kMinSkidSpeed)
            stopSkid(isSkidingRear);
    }
    if (const engine::PhysicsWheel* front = bike->coll_frontWheel.get()) {
        const float t = front->brakeTorque;
        // The controller sets this torque to frontBrakeTorque times the brake command, so a
        // command of 0.9 stays silent and 1 sounds.
        if (t >= bike->frontBrakeTorque && !isSkidingFront && speed > kMinSkidSpeed)
            restartSkid(isSkidingFront);
        else if ((t < bike->frontBrakeTorque && isSkidingFront) || speed <= kMinSkidSpeed)
            stopSkid(isSkidingFront);
    }
}
