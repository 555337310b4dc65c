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
        .method("Restart", &B::Restart);
}

std::string BikeController::validate() const {
    if (!coll_frontWheel || !coll_rearWheel) return "BikeController needs coll_frontWheel and coll_rearWheel";
    if (!meshFrontWheel || !meshRearWheel) return "BikeController needs meshFrontWheel and meshRearWheel";
    if (!CoM || CoM->transform().parent() != &object()) return "BikeController's CoM must be a direct child of the bike body";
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
    frontBrakePower *= 30;
    EngineTorque *= 20;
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
            if (coll_rearWheel->rpm() * GearRatio[i] < MaxEngineRPM) {
                CurrentGear = i;
                break;
            }
    }
    if (EngineRPM <= MinEngineRPM) {
        for (int i = n - 1; i >= 0; --i)
            if (coll_rearWheel->rpm() * GearRatio[i] > MinEngineRPM) {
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
    const Vec3 e = visual.localEulerAngles();
    visual.setLocalEulerAngles({e.x, wheel.steerAngle - e.z, e.z});
    visual.rotateSelf({wheel.rpm() / 60 * 360 * engine::Time::kFixedDeltaTime, 0, 0});
}

void BikeController::RearSuspensionRestoration() {
    // No clamp: the last step may leave the rate up to 500 below normal, and it is never raised.
    const float rate = coll_rearWheel->suspensionSpring().spring;
    if (rate > normalRearSuspSpring) setSpringRate(*coll_rearWheel, rate - 500);
}

void BikeController::FrontSuspensionRestoration(int sprWeakness) {
    if (forgeBlocked) {
        setSpringRate(*coll_frontWheel, static_cast<float>(sprWeakness));
        forgeBlocked = false;
    }
    const float rate = coll_frontWheel->suspensionSpring().spring;
    if (rate < normalFrontSuspSpring) setSpringRate(*coll_frontWheel, rate + 500);
}

void BikeController::fullThrottle(float roll) {
    coll_frontWheel->brakeTorque = 0;
    coll_rearWheel->motorTorque = EngineTorque * 1.2f;
    m_body->setAngularDrag(20);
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
        const float limit = static_cast<float>(normalRearSuspSpring) + 20000;
        float rate = normalRearSuspSpring + (360 - pitch) * 500;
        if (rate >= limit) rate = limit;
        setSpringRate(*coll_rearWheel, rate);
    }
}

void BikeController::onPhysicsStep() {
    controlHub* hub = outsideControls.get();
    engine::RigidBody* body = m_body.get();
    if (!hub || !body) return;
    engine::PhysicsWheel& front = *coll_frontWheel;
    engine::PhysicsWheel& rear = *coll_rearWheel;
    const float V = hub->Vertical, H = hub->Horizontal;
    const float VMS = hub->VerticalMassShift, HMS = hub->HorizontalMassShift;

    // 1-3: revolutions, gear, stability assist.
    EngineRPM = rear.rpm() * GearRatio[static_cast<size_t>(std::clamp(CurrentGear, 0, static_cast<int>(GearRatio.size()) - 1))];
    if (EngineRPM > EngineRedline) EngineRPM = MaxEngineRPM;
    ShiftGears();
    ESP = hub->ESPMode;

    // 4: wheels on the ground, swing arm, fork, wheel colour.
    ApplyLocalPositionToVisuals(front);
    ApplyLocalPositionToVisuals(rear);
    {
        const Vec3 e = rearPendulumn->transform().localEulerAngles();
        rearPendulumn->transform().setLocalEulerAngles({meshRearWheel->transform().localPosition().y * 100 - 8, e.y, e.z});
        Vec3 p = meshFrontWheel->transform().localPosition();
        p.z += (suspensionFront_down->transform().localPosition().y + 0.4f) / -5;
        meshFrontWheel->transform().setLocalPosition(p);
        blackWheels();
    }

    // 5-6: drag and speed.
    const float v = glm::length(body->velocity());
    if (!crashed) {
        body->setDrag(v / 210 * airRes);
        body->setAngularDrag(v / 20 + 7);
    }
    bikeSpeed = static_cast<float>(engine::roundHalfEven(v * 3.6 * 10) * 0.1);

    // 7: drive.
    if (crashed) {
        RearSuspensionRestoration();
    } else {
        if (V > 0 && !isReverseOn) {
            front.brakeTorque = 0;
            rear.motorTorque = EngineTorque * V;
            setMarker({marker().x, normalCoM, tmpMassShift});
            applyCenterOfMass();
        }
        if (V > 0 && isReverseOn) {
            // Backwards, with a torque that shrinks as the bike speeds up.
            rear.motorTorque = 50 * bikeSpeed - 0.5f * EngineTorque * V;
            setMarker({marker().x, normalCoM, tmpMassShift});
            applyCenterOfMass();
        }
        if (V > 0.9f && !isReverseOn)
            fullThrottle(bodyAngles().z);
        else
            RearSuspensionRestoration();
    }

    // 8: front brake, which pushes the centre of mass up and forward.
    if (!crashed && V < 0 && !isFrontWheelInAir) {
        front.brakeTorque = frontBrakePower * -V;
        rear.motorTorque = 0;
        if (!ESP) {
            Vec3 m = marker();
            const Vec3 a = bodyAngles();
            if (bikeSpeed > 1) {
                m.y += frontBrakePower / 200000 + tmpMassShift / 50 - (hub->rearBrakeOn ? 0.0025f : 0.0f);
                m.z += 0.05f;
            } else if ((a.z < 45 || a.z > 315) && (a.x < 5 || a.x > 355)) {
                m.y = normalCoM;
            }
            if (m.y >= -0.1f) m.y = -0.1f;
            const float zCap = body->mass() / 1100 + 0.2f;
            if (m.z >= zCap) m.z = zCap;
            setMarker(m);
        }
        applyCenterOfMass();
        forgeBlocked = true;
    } else {
        FrontSuspensionRestoration(0);
    }

    // 9: rear brake, which takes sideways grip away the longer it is held.
    if (!crashed && hub->rearBrakeOn) {
        rear.brakeTorque = frontBrakePower * 0.5f;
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

    // 10: reverse toggles only at a standstill.
    if (!crashed && hub->reverse && bikeSpeed <= 0) {
        hub->reverse = false;
        isReverseOn = !isReverseOn;
    }

    // 11: steering, limited by speed.
    tempMaxWheelAngle = wheelbarRestrictCurve.evaluate(bikeSpeed / 100);
    if (crashed || H == 0) {
        front.steerAngle = 0;
    } else {
        front.steerAngle = tempMaxWheelAngle * H;
        const engine::Quat wheelRot = front.transform().rotation();
        steeringWheel->transform().setRotation(wheelRot * engine::euler(30, front.steerAngle, wheelRot.z));
    }

    // 12: the rider's lean.
    if (VMS != 0) {
        tmpMassShift = VMS / 12.5f;
        Vec3 m = marker();
        m.z = tmpMassShift;
        setMarker(m);
        applyCenterOfMass();
    }
    if (HMS != 0) {
        Vec3 m = marker();
        m.x = HMS / 40;
        setMarker(m);
        applyCenterOfMass();
    }

    // 13: coasting.
    if ((!crashed && V == 0 && !hub->rearBrakeOn) || (V < 0 && isFrontWheelInAir)) {
        setMarker({marker().x, normalCoM, tmpMassShift});
        zeroTorques();
        applyCenterOfMass();
    }

    // 14: lean released (not applied here).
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

    // 15: restart on request, only on the ground; whoever asked clears the request.
    GameManager* gm = GameManager::instance(*this);
    if (gm && gm->isgrounded && (hub->restartBike || gm->Reset)) {
        if (hub->fullRestartBike) {
            transform().setPosition({0, 1, -11});
            transform().setRotation(engine::euler(1, 0, 0));
        }
        restartInStep();
    }

    // 16: crash detection, every step.
    const Vec3 a = bodyAngles();
    if ((crashAngle01 <= a.z && a.z <= crashAngle02) || (crashAngle03 <= a.x && a.x <= crashAngle04)) {
        log().info("restart");
        body->setDrag(0.1f);
        body->setAngularDrag(0.01f);
        crashed = true;
        setMarker({0, CoMWhenCrahsed, 0});
        applyCenterOfMass();
    }

    // 17
    if (crashed) rear.motorTorque = 0;
}

void BikeController::restartInStep() { restartUpright(0); }

void BikeController::Restart() { restartUpright(1); }

void BikeController::restartUpright(float lift) {
    if (!m_body) return;
    log().info("new start");
    crashed = false;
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
