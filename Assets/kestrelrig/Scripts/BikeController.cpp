#include "kestrelrig/Scripts/BikeController.h"

#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/math/Angles.h"
#include "engine/math/Numbers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

using engine::Vec3;

namespace {
constexpr float kBrakeTorquePerSceneUnit = 30;       // N·m per unit of frontBrakePower
constexpr float kMotorTorquePerSceneUnit = 20;       // N·m per unit of EngineTorque
constexpr float kFullThrottle = 0.9f;                // hub Vertical above this: the wheelie handling
constexpr float kFullThrottleTorqueFactor = 1.2f;    // of the motor torque
constexpr float kFullThrottleAngularDrag = 20;       // 1/s
constexpr float kReverseTorquePerKmh = 50;           // N·m less reverse torque per km/h
constexpr float kAirDragSpeed = 210;                 // m/s: at this speed the drag is airRes
constexpr float kAngularDragSpeed = 20;              // m/s per unit of angular drag
constexpr float kAngularDragAtRest = 7;              // 1/s
constexpr float kSpringRestoreStep = 500;            // N/m per physics step, back towards normal
constexpr float kWheelieSpringPerDegree = 500;       // N/m of rear spring per degree of nose up
constexpr float kWheelieSpringBoostMax = 20000;      // N/m above the normal rear spring
constexpr float kBrakeTorquePerMarkerRise = 200000;  // N·m of brake per metre the marker rises per step
constexpr float kLeanShiftDivisor = 12.5f;           // full fore-aft lean moves the marker 0.08 m
constexpr float kSideShiftDivisor = 40;              // full sideways lean moves the marker 0.025 m
constexpr float kForkDiveAboveKmh = 1;               // braking slower than this is holding, not diving
constexpr float kImpactCrashKmh = 25;                // a frontal impact from above this crashes the bike
constexpr float kImpactSpeedLoss = 3;                // m/s of forward speed lost in one step: 15 g
constexpr float kImpactProbeHeight = 0.2f;           // m above the body's origin
constexpr float kImpactProbeLength = 2.5f;           // m ahead of it
constexpr float kStandstillKmh = 1;                  // the readout's standstill: a crashed bike rocks a little
constexpr int kStepsPerShownGear = 12;               // physics steps a shown gear holds: 0.24 s
const Vec3 kStartPosition{0, 1, -11};                // m, the full restart's place
}  // namespace

BikeController::BikeController() : wheelbarRestrictCurve({{0, 20, 0, 0}, {100, 1, 0, 0}}) {}

void BikeController::reflect(engine::TypeBuilder<BikeController>& t) {
    using B = BikeController;
    t.field("coll_frontWheel", &B::coll_frontWheel)
        .field("coll_rearWheel", &B::coll_rearWheel)
        .field("meshFrontWheel", &B::meshFrontWheel)
        .field("meshRearWheel", &B::meshRearWheel)
        .field("isFrontWheelInAir", &B::isFrontWheelInAir)
        .field("Cameras", &B::Cameras)
        .field("tmpMassShift", &B::tmpMassShift)
        .field("crashed", &B::crashed)
        .field("crashAngle01", &B::crashAngle01)
        .field("crashAngle02", &B::crashAngle02)
        .field("crashAngle03", &B::crashAngle03)
        .field("crashAngle04", &B::crashAngle04)
        .field("CoM", &B::CoM)
        .field("normalCoM", &B::normalCoM)
        .field("CoMWhenCrahsed", &B::CoMWhenCrahsed)
        .field("rearPendulumn", &B::rearPendulumn)
        .field("steeringWheel", &B::steeringWheel)
        .field("suspensionFront_down", &B::suspensionFront_down)
        .field("wheelbarRestrictCurve", &B::wheelbarRestrictCurve)
        .field("bikeSpeed", &B::bikeSpeed)
        .field("isReverseOn", &B::isReverseOn)
        .field("frontBrakePower", &B::frontBrakePower)
        .field("EngineTorque", &B::EngineTorque)
        .field("airRes", &B::airRes)
        .field("MaxEngineRPM", &B::MaxEngineRPM)
        .field("EngineRedline", &B::EngineRedline)
        .field("MinEngineRPM", &B::MinEngineRPM)
        .field("EngineRPM", &B::EngineRPM)
        .field("GearRatio", &B::GearRatio)
        .field("CurrentGear", &B::CurrentGear)
        .field("stiffPowerGain", &B::stiffPowerGain)
        .field("normalFrontSuspSpring", &B::normalFrontSuspSpring)
        .field("normalRearSuspSpring", &B::normalRearSuspSpring)
        .field("forgeBlocked", &B::forgeBlocked)
        .field("baseDistance", &B::baseDistance)
        .field("tempMaxWheelAngle", &B::tempMaxWheelAngle)
        .field("ESP", &B::ESP)
        .property("frontBrakeTorque", [](const B& b) { return b.frontBrakeTorque; })
        .property("engineTorque", [](const B& b) { return b.engineTorque; })
        .method("Restart", &B::Restart);
}

std::string BikeController::validate() const {
    if (!coll_frontWheel || !coll_rearWheel) return "BikeController needs coll_frontWheel and coll_rearWheel";
    if (!meshFrontWheel || !meshRearWheel) return "BikeController needs meshFrontWheel and meshRearWheel";
    if (!CoM || CoM->transform().parent() != &object())
        return "BikeController's CoM must be a direct child of the bike body";
    if (!rearPendulumn || !steeringWheel || !suspensionFront_down)
        return "BikeController needs rearPendulumn, steeringWheel and suspensionFront_down";
    if (GearRatio.empty()) return "BikeController's GearRatio must have at least one gear";
    for (float r : GearRatio)
        if (!(r > 0) || !std::isfinite(r)) return "BikeController's GearRatio entries must be positive";
    for (float a : {crashAngle01, crashAngle02, crashAngle03, crashAngle04})
        if (!(a >= 0 && a < 360)) return "BikeController's crash angles must be degrees in [0, 360)";
    if (crashAngle01 > crashAngle02 || crashAngle03 > crashAngle04)
        return "BikeController's crash ranges must run from the lower angle to the higher one";
    if (!(MinEngineRPM < MaxEngineRPM)) return "BikeController's MinEngineRPM must be below MaxEngineRPM";
    return {};
}

// ---- set-up ------------------------------------------------------------------------------

void BikeController::onStart() {
    ctrlHub = find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    engine::RigidBody* body = object().getComponent<engine::RigidBody>();
    if (body) {
        // Moving the centre of mass must leave the inertia as the bike was built with.
        const Vec3 inertia = body->inertiaTensor();
        body->setCenterOfMass(marker());
        body->setInertiaTensor(inertia);
    }
    m_body = body;
    blackWheels();
    if (body) body->setInterpolate(true);
    frontBrakeTorque = frontBrakePower * kBrakeTorquePerSceneUnit;
    engineTorque = EngineTorque * kMotorTorquePerSceneUnit;
    normalRearSuspSpring = static_cast<int>(coll_rearWheel->suspensionSpring().spring);
    normalFrontSuspSpring = static_cast<int>(coll_frontWheel->suspensionSpring().spring);
    baseDistance = coll_frontWheel->transform().localPosition().z - coll_rearWheel->transform().localPosition().z;
}

// ---- helpers -----------------------------------------------------------------------------

Vec3 BikeController::marker() const { return CoM ? CoM->transform().localPosition() : Vec3(0); }
void BikeController::setMarker(const Vec3& local) {
    if (CoM) CoM->transform().setLocalPosition(local);
}

void BikeController::applyCenterOfMass() {
    engine::RigidBody* body = m_body.get();
    if (!body) return;
    const Vec3 m = marker();
    if (body->centerOfMass() != m) body->setCenterOfMass(m);
}

void BikeController::zeroTorques() {
    for (engine::PhysicsWheel* w : {coll_frontWheel.get(), coll_rearWheel.get()}) {
        w->motorTorque = 0;
        w->brakeTorque = 0;
    }
}

void BikeController::blackWheels() {
    for (engine::SceneObject* visual : {meshFrontWheel.get(), meshRearWheel.get()})
        if (visual)
            if (auto* r = visual->getComponent<engine::MeshRenderer>()) r->setColor(engine::Color::black());
}

Vec3 BikeController::bodyAngles() const { return transform().localEulerAngles(); }

void BikeController::setSpringRate(engine::PhysicsWheel& wheel, float rate) {
    engine::SuspensionSpring s = wheel.suspensionSpring();
    s.spring = rate;
    wheel.setSuspensionSpring(s);
}

void BikeController::setSidewaysStiffness(engine::PhysicsWheel& wheel, float stiffness) {
    engine::WheelFrictionCurve c = wheel.sidewaysFriction();
    c.stiffness = stiffness;
    wheel.setSidewaysFriction(c);
}

// ---- the physics step --------------------------------------------------------------------

void BikeController::ShiftGears() {
    const int n = static_cast<int>(GearRatio.size());
    if (EngineRPM >= MaxEngineRPM) {
        for (int i = 0; i < n; ++i)
            if (coll_rearWheel->rpm() * GearRatio[static_cast<size_t>(i)] < MaxEngineRPM) {
                CurrentGear = i;
                break;
            }
    }
    if (EngineRPM <= MinEngineRPM) {
        for (int i = n - 1; i >= 0; --i)
            if (coll_rearWheel->rpm() * GearRatio[static_cast<size_t>(i)] > MinEngineRPM) {
                CurrentGear = i;
                break;
            }
    }
}

void BikeController::ApplyLocalPositionToVisuals(engine::PhysicsWheel& wheel) {
    engine::Transform& w = wheel.transform();
    if (w.childCount() == 0) return;
    engine::Transform& visual = w.child(0)->transform();
    wheelCCenter = w.transformPoint(wheel.center());
    const Vec3 up = w.up();
    const float reach = wheel.suspensionDistance() + wheel.radius();
    // The bike's own colliders are not ground.
    const bool onGround = runtime().system<engine::PhysicsWorld>().raycast(wheelCCenter, -up, reach, hit, m_body.get());
    if (onGround)
        visual.setPosition(hit.point + up * wheel.radius());
    else
        visual.setPosition(wheelCCenter - up * wheel.suspensionDistance());
    if (wheel.object().name == "coll_front_wheel") isFrontWheelInAir = !onGround;
    turnWheelVisual(visual, wheel, &wheel == coll_frontWheel.get() ? frontSpin_ : rearSpin_);
}

// Yaw is the wheel's steer, roll none, pitch the spin so far plus this step's.
void BikeController::turnWheelVisual(engine::Transform& visual, const engine::PhysicsWheel& wheel, WheelSpin& spin) {
    const float turn = wheel.rpm() / 60 * 360 * engine::Time::kFixedDeltaTime;
    if (!spin.known || visual.localRotation() != spin.placed) {
        const Vec3 e = visual.localEulerAngles();
        if (std::abs(e.z) > 1.0f && std::abs(std::abs(e.z) - 180) > 1.0f) {
            // A rolled visual: its pitch does not add up alone.
            visual.setLocalEulerAngles({e.x, wheel.steerAngle - e.z, e.z});
            visual.rotateSelf({turn, 0, 0});
            spin.known = false;
            return;
        }
        // Read past straight up, the same rotation shows as yaw and roll turned half round.
        spin.pitch = std::abs(e.z) > 90 ? 180 - e.x : e.x;
        spin.known = true;
    }
    spin.pitch = std::fmod(spin.pitch + turn, 360.0f);
    visual.setLocalEulerAngles({spin.pitch, wheel.steerAngle, 0});
    spin.placed = visual.localRotation();
}

void BikeController::RearSuspensionRestoration() {
    // No clamp: the last step may leave the rate up to one step below normal, and it is never raised.
    const float rate = coll_rearWheel->suspensionSpring().spring;
    if (rate > static_cast<float>(normalRearSuspSpring)) setSpringRate(*coll_rearWheel, rate - kSpringRestoreStep);
}

void BikeController::FrontSuspensionRestoration(int sprWeakness) {
    if (forgeBlocked) {
        setSpringRate(*coll_frontWheel, static_cast<float>(sprWeakness));
        forgeBlocked = false;
    }
    const float rate = coll_frontWheel->suspensionSpring().spring;
    if (rate < static_cast<float>(normalFrontSuspSpring)) setSpringRate(*coll_frontWheel, rate + kSpringRestoreStep);
}

void BikeController::fullThrottle(float roll) {
    coll_frontWheel->brakeTorque = 0;
    coll_rearWheel->motorTorque = engineTorque * kFullThrottleTorqueFactor;
    m_body->setAngularDrag(kFullThrottleAngularDrag);
    if (!ESP) {
        Vec3 m = marker();
        m.z = tmpMassShift - (baseDistance / -1.4f + 2);
        float lean = 0;
        if (roll < 70)
            lean = std::min(roll / 30, 0.5f);
        else if (roll > 290)
            lean = std::min((360 - roll) / 30, 0.5f);
        const float speedTerm = bikeSpeed / 3 / 100;
        const float drop = speedTerm + lean > 0.5f ? 0.5f : speedTerm;
        m.y = -(baseDistance / -2.8f + 1) - drop;
        setMarker(m);
    }
    applyCenterOfMass();
    const float pitch = bodyAngles().x;
    if (pitch > 200) {
        // Nose up: stiffen the rear suspension so the wheelie does not sit the bike down.
        const float limit = static_cast<float>(normalRearSuspSpring) + kWheelieSpringBoostMax;
        float rate = static_cast<float>(normalRearSuspSpring) + (360 - pitch) * kWheelieSpringPerDegree;
        if (rate >= limit) rate = limit;
        setSpringRate(*coll_rearWheel, rate);
    }
}

void BikeController::onPhysicsStep() {
    controlHub* hub = outsideControls.get();
    if (!hub || !m_body) return;
    const float V = hub->Vertical, H = hub->Horizontal;
    const float VMS = hub->VerticalMassShift, HMS = hub->HorizontalMassShift;
    const bool rearBrakeHeld = hub->rearBrakeOn;

    updateDrivetrain(*hub);
    placeWheelVisuals();
    updateDragAndSpeed();
    detectImpact();
    drive(V);
    frontBrake(V, rearBrakeHeld);
    rearBrakeAndGrip(rearBrakeHeld);
    toggleReverse(*hub);
    steer(H);
    leanRider(VMS, HMS);
    coast(V, rearBrakeHeld);
    releaseLean(VMS, HMS);
    restartOnRequest(*hub);
    detectCrash();
    if (crashed) coll_rearWheel->motorTorque = 0;
    stepShownGear();
    lastForwardSpeed_ = glm::dot(m_body->velocity(), heading());
}

// Revolutions from the rear wheel through the current ratio, then the gear for the next step.
void BikeController::updateDrivetrain(const controlHub& hub) {
    const int last = static_cast<int>(GearRatio.size()) - 1;
    EngineRPM = coll_rearWheel->rpm() * GearRatio[static_cast<size_t>(std::clamp(CurrentGear, 0, last))];
    if (EngineRPM > EngineRedline) EngineRPM = MaxEngineRPM;
    ShiftGears();
    ESP = hub.ESPMode;
}

// Wheels on the ground (which tells whether the front wheel is up), swing arm, fork, wheel colour.
void BikeController::placeWheelVisuals() {
    ApplyLocalPositionToVisuals(*coll_frontWheel);
    ApplyLocalPositionToVisuals(*coll_rearWheel);
    const Vec3 e = rearPendulumn->transform().localEulerAngles();
    // The swing arm's pitch follows the rear wheel visual's height: 0.08 m gives 0 degrees.
    rearPendulumn->transform().setLocalEulerAngles({meshRearWheel->transform().localPosition().y * 100 - 8, e.y, e.z});
    Vec3 p = meshFrontWheel->transform().localPosition();
    p.z += (suspensionFront_down->transform().localPosition().y + 0.4f) / -5;
    meshFrontWheel->transform().setLocalPosition(p);
    blackWheels();
}

void BikeController::updateDragAndSpeed() {
    engine::RigidBody& body = *m_body;
    const float v = glm::length(body.velocity());
    // A crash keeps the drag it set.
    if (!crashed) {
        body.setDrag(v / kAirDragSpeed * airRes);
        body.setAngularDrag(v / kAngularDragSpeed + kAngularDragAtRest);
    }
    bikeSpeed = static_cast<float>(engine::roundHalfEven(v * 3.6 * 10) * 0.1);
}

void BikeController::drive(float V) {
    if (crashed) {
        RearSuspensionRestoration();
        return;
    }
    engine::PhysicsWheel& front = *coll_frontWheel;
    engine::PhysicsWheel& rear = *coll_rearWheel;
    if (V > 0 && !isReverseOn) {
        front.brakeTorque = 0;
        rear.motorTorque = engineTorque * V;
        setMarker({marker().x, normalCoM, tmpMassShift});
        applyCenterOfMass();
    }
    if (V > 0 && isReverseOn) {
        // Backwards, with a torque that shrinks as the bike speeds up.
        rear.motorTorque = kReverseTorquePerKmh * bikeSpeed - 0.5f * engineTorque * V;
        setMarker({marker().x, normalCoM, tmpMassShift});
        applyCenterOfMass();
    }
    if (V > kFullThrottle && !isReverseOn)
        fullThrottle(bodyAngles().z);
    else
        RearSuspensionRestoration();
}

// The front brake pushes the centre of mass up and forward, a little more each step.
void BikeController::frontBrake(float V, bool rearBrakeHeld) {
    if (!(!crashed && V < 0 && !isFrontWheelInAir)) {
        FrontSuspensionRestoration(0);
        return;
    }
    coll_frontWheel->brakeTorque = frontBrakeTorque * -V;
    coll_rearWheel->motorTorque = 0;
    if (!ESP) {
        Vec3 m = marker();
        const Vec3 a = bodyAngles();
        if (bikeSpeed > 1) {
            m.y += frontBrakeTorque / kBrakeTorquePerMarkerRise + tmpMassShift / 50 - (rearBrakeHeld ? 0.0025f : 0.0f);
            m.z += 0.05f;
        } else if ((a.z < 45 || a.z > 315) && (a.x < 5 || a.x > 355)) {
            m.y = normalCoM;
        }
        if (m.y >= -0.1f) m.y = -0.1f;
        const float zCap = m_body->mass() / 1100 + 0.2f;
        if (m.z >= zCap) m.z = zCap;
        setMarker(m);
    }
    applyCenterOfMass();
    // Braked to a standstill the fork has no dive to rebound from: it keeps its rate, and the bike
    // stands still at once when the brake is let go.
    forgeBlocked = bikeSpeed > kForkDiveAboveKmh;
}

// The rear brake takes sideways grip away the longer it is held; letting go gives it back.
void BikeController::rearBrakeAndGrip(bool rearBrakeHeld) {
    engine::PhysicsWheel& front = *coll_frontWheel;
    engine::PhysicsWheel& rear = *coll_rearWheel;
    if (!crashed && rearBrakeHeld) {
        rear.brakeTorque = frontBrakeTorque * 0.5f;
        const float pitch = bodyAngles().x;
        if (pitch > 180 && pitch < 350) {
            Vec3 m = marker();
            m.z = tmpMassShift;
            setMarker(m);
        }
        setSidewaysStiffness(front, tmpMassShift * 3 - stiffPowerGain * 0.5f + 1);
        stiffPowerGain += bikeSpeed / -10000 + 0.025f;
        const float cap = bikeSpeed / -300 + 0.9f;
        if (stiffPowerGain > cap) stiffPowerGain = cap;
        setSidewaysStiffness(rear, 1 - stiffPowerGain);
    } else {
        rear.brakeTorque = 0;
        stiffPowerGain = std::max(stiffPowerGain - 0.05f, 0.0f);
        setSidewaysStiffness(rear, 1 - stiffPowerGain);
        setSidewaysStiffness(front, 1 - stiffPowerGain);
    }
}

// Only at a standstill; a request while moving waits in the hub.
void BikeController::toggleReverse(controlHub& hub) {
    if (!crashed && hub.reverse && bikeSpeed <= 0) {
        hub.reverse = false;
        isReverseOn = !isReverseOn;
    }
}

void BikeController::steer(float H) {
    engine::PhysicsWheel& front = *coll_frontWheel;
    tempMaxWheelAngle = wheelbarRestrictCurve.evaluate(bikeSpeed / 100);
    if (crashed || H == 0) {
        front.steerAngle = 0;
        return;
    }
    front.steerAngle = tempMaxWheelAngle * H;
    const engine::Quat wheelRot = front.transform().rotation();
    // The roll is the rotation's z component taken as degrees on purpose: it stays under a
    // degree, a trace of the wheel's tilt that the handlebar model is built around.
    steeringWheel->transform().setRotation(wheelRot * engine::euler(30, front.steerAngle, wheelRot.z));
}

void BikeController::leanRider(float VMS, float HMS) {
    if (VMS != 0) {
        tmpMassShift = VMS / kLeanShiftDivisor;
        Vec3 m = marker();
        m.z = tmpMassShift;
        setMarker(m);
        applyCenterOfMass();
    }
    if (HMS != 0) {
        Vec3 m = marker();
        m.x = HMS / kSideShiftDivisor;
        setMarker(m);
        applyCenterOfMass();
    }
}

// No throttle and no brake (or braking a front wheel in the air): no torque, the ordinary centre of mass.
void BikeController::coast(float V, bool rearBrakeHeld) {
    if ((!crashed && V == 0 && !rearBrakeHeld) || (V < 0 && isFrontWheelInAir)) {
        setMarker({marker().x, normalCoM, tmpMassShift});
        zeroTorques();
        applyCenterOfMass();
    }
}

// The marker returns to the middle; the next applied centre of mass takes it along.
void BikeController::releaseLean(float VMS, float HMS) {
    if (VMS == 0) {
        Vec3 m = marker();
        m.z = 0;
        setMarker(m);
        tmpMassShift = 0;
    }
    if (HMS == 0) {
        Vec3 m = marker();
        m.x = 0;
        setMarker(m);
    }
}

// Only on the ground; whoever asked clears the request.
void BikeController::restartOnRequest(const controlHub& hub) {
    GameManager* gm = GameManager::instance(*this);
    if (!gm || !gm->isgrounded || !(hub.restartBike || gm->Reset)) return;
    if (hub.fullRestartBike) {
        transform().setPosition(kStartPosition);
        transform().setRotation(engine::euler(1, 0, 0));
    }
    restartInStep();
}

// Every step, also when already crashed: a roll or pitch inside a crash range.
void BikeController::detectCrash() {
    const Vec3 a = bodyAngles();
    const bool fell = crashAngle01 <= a.z && a.z <= crashAngle02;
    if (fell || (crashAngle03 <= a.x && a.x <= crashAngle04))
        crash("restart", fell ? CrashCause::FellOver : CrashCause::LoopedOver);
}

// Riding into something solid: in one step the bike lost more forward speed than any brake takes
// away, from above kImpactCrashKmh, with an obstacle just ahead.
void BikeController::detectImpact() {
    if (crashed || m_body->isKinematic()) return;
    const Vec3 ahead = heading();
    const float lost = lastForwardSpeed_ - glm::dot(m_body->velocity(), ahead);
    if (lastForwardSpeed_ * 3.6f <= kImpactCrashKmh || lost < kImpactSpeedLoss) return;
    engine::RaycastHit obstacle;
    const Vec3 from = transform().position() + Vec3(0, kImpactProbeHeight, 0);
    if (!runtime().system<engine::PhysicsWorld>().raycast(from, ahead, kImpactProbeLength, obstacle, m_body.get()))
        return;
    impactKmh_ = lastForwardSpeed_ * 3.6f;
    crash("impact", CrashCause::Impact);
}

// The crash steps: loose drag, the crashed centre of mass; `reason` goes to the log.
void BikeController::crash(const char* reason, CrashCause cause) {
    log().info(reason);
    m_body->setDrag(0.1f);
    m_body->setAngularDrag(0.01f);
    if (!crashed) crashCause_ = cause;
    crashed = true;
    setMarker({0, CoMWhenCrahsed, 0});
    applyCenterOfMass();
}

// The bike's forward laid flat (zero when it points straight up or down).
Vec3 BikeController::heading() const {
    Vec3 f = transform().forward();
    f.y = 0;
    const float n = glm::length(f);
    return n > 1e-3f ? f / n : Vec3(0);
}

// A wheel spinning up in the air makes the gearbox jump several gears and back within a few
// steps; the readout goes through them one at a time, a quarter second each.
void BikeController::stepShownGear() {
    // At a standstill the readout says N; the gear it shows when the bike moves off is the one in.
    if (bikeSpeed < kStandstillKmh) shownGear_ = CurrentGear;
    if (++stepsSinceGearShown_ < kStepsPerShownGear || shownGear_ == CurrentGear) return;
    shownGear_ += CurrentGear > shownGear_ ? 1 : -1;
    stepsSinceGearShown_ = 0;
}

std::string BikeController::gearText() const {
    if (isReverseOn) return "R";
    if (bikeSpeed < kStandstillKmh) return "N";
    return std::to_string(shownGear_ + 1);
}

void BikeController::restartInStep() { restartUpright(0); }

void BikeController::Restart() { restartUpright(1); }

void BikeController::restartUpright(float lift) {
    if (!m_body) return;
    log().info("new start");
    crashed = false;
    shownGear_ = 0;  // a bike set back on its wheels moves off in first
    if (lift != 0) transform().setPosition(transform().position() + Vec3(0, lift, 0));
    transform().setRotation(engine::euler(0, transform().eulerAngles().y, 0));
    m_body->setVelocity(Vec3(0));
    m_body->setAngularVelocity(Vec3(0));
    setMarker({0, normalCoM, 0});
    zeroTorques();
    applyCenterOfMass();
}

void BikeController::onGui() {
    engine::Gui& gui = runtime().system<engine::Gui>();
    gui.setColor(engine::Color::black());
    gui.setColor(ESP ? engine::Color::green() : engine::Color::grey());
    if (isReverseOn) gui.setColor(engine::Color::red());
}
