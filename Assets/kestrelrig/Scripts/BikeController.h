#pragma once
// The bike: once per physics step it turns the rider's commands into wheel torques, steering
// and sideways grip, picks the gear, and shapes how the bike pitches by moving its centre of
// mass (full throttle pulls it back and down so the front wheel lifts; the front brake pushes it
// up and forward; the rider's lean moves it along and across). It detects crashes from roll and
// pitch, restarts on request, and places the wheel, swing arm and fork visuals.
//
// Angles are the body's local Euler angles in degrees in [0, 360): a raised front wheel reads a
// pitch just below 360. The centre-of-mass marker `CoM` is a child of the body; "applying" it
// sets the rigid body's centre of mass to the marker's local position.
#include "engine/core/Registry.h"
#include "engine/math/Curve.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RigidBody.h"
#include "kestrelrig/Scripts/controlHub.h"

#include <vector>

class BikeController : public engine::Component {
    WHEELIE_COMPONENT(BikeController)
public:
    BikeController();

    engine::Ref<engine::PhysicsWheel> coll_frontWheel;  // brakes and steers; its object is "coll_front_wheel"
    engine::Ref<engine::PhysicsWheel> coll_rearWheel;   // drives and brakes; its rpm drives the engine
    engine::Ref<engine::SceneObject> meshFrontWheel;
    engine::Ref<engine::SceneObject> meshRearWheel;
    bool isFrontWheelInAir = true;  // no ground within reach below the front wheel
    std::vector<engine::Ref<engine::SceneObject>> Cameras;
    float tmpMassShift = 0;  // m, fore-aft lean offset of the centre of mass
    bool crashed = false;
    float crashAngle01 = 0, crashAngle02 = 0;               // degrees: roll range that counts as a crash
    float crashAngle03 = 0, crashAngle04 = 0;               // degrees: pitch range that counts as a crash
    engine::Ref<engine::SceneObject> CoM;                   // centre-of-mass marker, a direct child of the body
    float normalCoM = 0;                                    // m, marker height when riding
    float CoMWhenCrahsed = 0;                               // m, marker height after a crash
    engine::Ref<engine::SceneObject> rearPendulumn;         // swing arm visual
    engine::Ref<engine::SceneObject> steeringWheel;         // handlebar visual
    engine::Ref<engine::SceneObject> suspensionFront_down;  // lower fork visual
    engine::Curve wheelbarRestrictCurve;                    // degrees of maximum steer, at bikeSpeed / 100
    float bikeSpeed = 0;                                    // km/h, one decimal, never negative
    bool isReverseOn = false;
    float frontBrakePower = 0;   // scene value: a thirtieth of the front brake torque
    float EngineTorque = 0;      // scene value: a twentieth of the motor torque per unit of throttle
    float frontBrakeTorque = 0;  // N·m at full front brake, from frontBrakePower at start; the rear uses half
    float engineTorque = 0;      // N·m per unit of throttle, from EngineTorque at start
    float airRes = 0;            // air resistance factor
    float MaxEngineRPM = 0;      // upshift threshold, and the value above the redline
    float EngineRedline = 0;
    float MinEngineRPM = 0;        // downshift threshold
    float EngineRPM = 0;           // rear wheel rpm × current ratio; negative rolling backwards
    std::vector<float> GearRatio;  // by gear, highest ratio first
    int CurrentGear = 0;
    engine::Ref<engine::RigidBody> m_body;

    void onStart() override;
    void onPhysicsStep() override;
    void onGui() override;
    std::string validate() const override;

    // The gear as a rider reads it: "R" in reverse, "N" below 1 km/h, otherwise 1 for the first
    // gear and up, stepping one gear at a time towards CurrentGear.
    std::string gearText() const;

    void ShiftGears();
    void ApplyLocalPositionToVisuals(engine::PhysicsWheel& wheel);
    void RearSuspensionRestoration();
    void FrontSuspensionRestoration(int sprWeakness);
    // Upright at the same yaw, one metre higher, at rest; needs no ground.
    void Restart();

    // What ended the ride in the current crash (None before any, or when the crash came from
    // outside, as the rider's own ragdoll call does).
    enum class CrashCause { None, FellOver, LoopedOver, Impact };
    CrashCause crashCause() const { return crashed ? crashCause_ : CrashCause::None; }
    float impactKmh() const { return impactKmh_; }  // forward speed just before the impact

    static void reflect(engine::TypeBuilder<BikeController>& t);

private:
    // The stages of one physics step, in the order they run.
    void updateDrivetrain(const controlHub& hub);
    void placeWheelVisuals();
    void updateDragAndSpeed();
    void drive(float throttle);
    void frontBrake(float throttle, bool rearBrakeHeld);
    void rearBrakeAndGrip(bool rearBrakeHeld);
    void toggleReverse(controlHub& hub);
    void steer(float steering);
    void leanRider(float alongShift, float acrossShift);
    void coast(float throttle, bool rearBrakeHeld);
    void releaseLean(float alongShift, float acrossShift);
    void restartOnRequest(const controlHub& hub);
    void detectImpact();
    void detectCrash();
    void crash(const char* reason, CrashCause cause);

    void fullThrottle(float roll);
    void applyCenterOfMass();
    void setMarker(const engine::Vec3& local);
    engine::Vec3 marker() const;
    void zeroTorques();
    void blackWheels();
    void restartInStep();
    // Upright at the current yaw, `lift` metres higher, at rest, not crashed.
    void restartUpright(float lift);
    engine::Vec3 bodyAngles() const;  // (pitch, yaw, roll)
    engine::Vec3 heading() const;
    static void setSpringRate(engine::PhysicsWheel& wheel, float rate);
    static void setSidewaysStiffness(engine::PhysicsWheel& wheel, float stiffness);

    void stepShownGear();
    int shownGear_ = 0;  // index, follows CurrentGear a gear at a time
    int stepsSinceGearShown_ = 0;
    CrashCause crashCause_ = CrashCause::None;
    float impactKmh_ = 0;
    float lastForwardSpeed_ = 0;  // m/s along the bike's heading at the end of the last step
    // A wheel visual's roll about its axle, kept as a number so each step need not read the
    // angles back out of its rotation; `placed` tells whether anything else has turned it since.
    struct WheelSpin {
        engine::Quat placed{1, 0, 0, 0};
        float pitch = 0;
        bool known = false;
    };
    WheelSpin frontSpin_, rearSpin_;
    void turnWheelVisual(engine::Transform& visual, const engine::PhysicsWheel& wheel, WheelSpin& spin);
    float stiffPowerGain = 0;  // how far the rear brake has taken the sideways grip away
    int normalFrontSuspSpring = 0;
    int normalRearSuspSpring = 0;
    bool forgeBlocked = true;     // the front suspension was braked and restarts soft
    float baseDistance = 0;       // m, wheelbase: front wheel local z − rear wheel local z
    float tempMaxWheelAngle = 0;  // degrees
    engine::Vec3 wheelCCenter{0};
    engine::RaycastHit hit;
    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;
    bool ESP = false;
};
