#pragma once
// The rider on the bike. Every frame it turns the hub's steering, throttle and lean into the
// animator's "lean" and "moveAlong", eases them back when the commands are released, blends the
// standstill (layer 3, a foot down) and reversing (layer 2, paddling) layers by speed, and in
// the IK pass keeps both hands on the grips and turns the head to the look target. When the bike
// crashes it hides the rider's body and spawns the ragdoll in its pose; a restart removes the
// ragdoll and shows the rider again.
#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/controlHub.h"

class BikerAnim : public engine::Component {
    WHEELIE_COMPONENT(BikerAnim)
public:
    engine::Ref<engine::Animator> myAnimator;  // own animator, at start
    int IK_rightWeight = 1;                    // right-hand goal weights (position and rotation)
    int IK_leftWeight = 1;
    float bikerLeanAngle = 0;                             // "lean", about −1..1, positive to the right
    float bikerMoveAlong = 0;                             // "moveAlong", about −1..1, positive forward
    float reverseSpeed = 0;                               // "reverseSpeed"
    engine::Ref<engine::SceneObject> lookPoint;           // current look-at target
    engine::Ref<engine::SceneObject> camPoint;            // default look-at target
    engine::Ref<engine::SceneObject> poi01;               // draws the gaze when nearer than distanceToPoi
    float distanceToPoi = 0;                              // m
    engine::Ref<engine::SceneObject> IK_rightHandTarget;  // right grip
    engine::Ref<engine::SceneObject> IK_leftHandTarget;   // left grip
    engine::Ref<engine::SceneObject> ragDoll;             // template "char_ragDoll"
    bool ragdollLaunched = false;                         // a ragdoll is out for this crash
    engine::Ref<engine::SceneObject> fakeCharPhysJoint;   // jointed body whose local rotation the rider copies
    engine::Ref<engine::SceneObject> bikeRideOn;          // the bike's body object
    engine::Ref<BikeController> bikeController;           // bikeRideOn's, at start
    engine::Ref<engine::SceneObject> ctrlHub;             // "gameScenario", at start
    engine::Ref<controlHub> outsideControls;

    // The eleven bones a ragdoll takes over, as paths under the rider's and the ragdoll's root.
    static const char* const kRagdollBones[11];

    void onStart() override;
    void onUpdate() override;
    void onIk(int layer) override;
    void bikerComeback();
    void createRagDoll();

    static void reflect(engine::TypeBuilder<BikerAnim>& t);

private:
    void sendLean();
    void sendMoveAlong();
    void speedLayers();
    void launch(engine::SceneObject& doll);

    static constexpr float kReverseFadeRate = 4;  // layer weight per second: out in a quarter second
};
