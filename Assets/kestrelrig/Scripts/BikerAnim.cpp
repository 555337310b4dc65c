/*
 * Drives the rider's animation from the hub's axes each frame and swaps the rider for a ragdoll on
 * a crash. onUpdate moves the lean and fore-aft values towards the input, handles a restart, lets
 * released axes ease back, then checks for a crash, picks the gaze target and sets the speed
 * layers. The IK pass reads the gaze target chosen there. ragdollLaunched ties crash and restart
 * together: it holds back a second ragdoll until a restart clears it.
 */
#include "kestrelrig/Scripts/BikerAnim.h"

#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/math/Numbers.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

using engine::AvatarIKGoal;

// The position in this list links a saved rotation to its bone in createRagDoll, so both skeletons
// need the same paths. The length 11 is repeated in the header, in the pose array and in the loops
// there.
const char* const BikerAnim::kRagdollBones[11] = {
    "root/Hips",
    "root/Hips/Spine/Chest",
    "root/Hips/Spine/Chest/Neck/Head",
    "root/Hips/Spine/Chest/lShoulder/lArm",
    "root/Hips/Spine/Chest/lShoulder/lArm/lForearm",
    "root/Hips/Spine/Chest/rShoulder/rArm",
    "root/Hips/Spine/Chest/rShoulder/rArm/rForearm",
    "root/Hips/lUpperLeg",
    "root/Hips/lUpperLeg/lLeg",
    "root/Hips/rUpperLeg",
    "root/Hips/rUpperLeg/rLeg",
};

void BikerAnim::reflect(engine::TypeBuilder<BikerAnim>& t) {
    t.field("myAnimator", &BikerAnim::myAnimator)
        .field("IK_rightWeight", &BikerAnim::IK_rightWeight)
        .field("IK_leftWeight", &BikerAnim::IK_leftWeight)
        .field("bikerLeanAngle", &BikerAnim::bikerLeanAngle)
        .field("bikerMoveAlong", &BikerAnim::bikerMoveAlong)
        .field("reverseSpeed", &BikerAnim::reverseSpeed)
        .field("lookPoint", &BikerAnim::lookPoint)
        .field("camPoint", &BikerAnim::camPoint)
        .field("poi01", &BikerAnim::poi01)
        .field("distanceToPoi", &BikerAnim::distanceToPoi)
        .field("IK_rightHandTarget", &BikerAnim::IK_rightHandTarget)
        .field("IK_leftHandTarget", &BikerAnim::IK_leftHandTarget)
        .field("ragDoll", &BikerAnim::ragDoll)
        .field("ragdollLaunched", &BikerAnim::ragdollLaunched)
        .field("fakeCharPhysJoint", &BikerAnim::fakeCharPhysJoint)
        .field("bikeRideOn", &BikerAnim::bikeRideOn)
        .field("bikeController", &BikerAnim::bikeController)
        .field("ctrlHub", &BikerAnim::ctrlHub)
        .field("outsideControls", &BikerAnim::outsideControls)
        .method("bikerComeback", &BikerAnim::bikerComeback)
        .method("createRagDoll", &BikerAnim::createRagDoll);
}

void BikerAnim::onStart() {
    ctrlHub = find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    myAnimator = object().getComponent<engine::Animator>();
    lookPoint = camPoint;
    bikeController = bikeRideOn ? bikeRideOn->getComponent<BikeController>() : nullptr;
    if (myAnimator) myAnimator->SetLayerWeight(2, 0);
    // Spawned where the rider sat, the ragdoll would start inside the bike: the layers of the
    // two never touch (and the bike's wheels do not ride on the rider).
    if (bikeRideOn && ragDoll) {
        // Stays 0 when the template has no hips. Layer 0 on either side, or one layer shared by
        // both, leaves the collision table alone, because the switch covers whole layers and not
        // just these two objects.
        const int dollLayer =
            ragDoll->transform().find("root/Hips") ? ragDoll->transform().find("root/Hips")->layer : 0;
        if (bikeRideOn->layer != 0 && dollLayer != 0 && bikeRideOn->layer != dollLayer)
            runtime().system<engine::PhysicsWorld>().setLayerCollision(bikeRideOn->layer, dollLayer, false);
    }
}

// Has to follow a change of bikerLeanAngle, since the animator only learns the value through this
// call.
void BikerAnim::sendLean() {
    if (myAnimator) myAnimator->SetFloat("lean", bikerLeanAngle);
}
void BikerAnim::sendMoveAlong() {
    if (myAnimator) myAnimator->SetFloat("moveAlong", bikerMoveAlong);
}

void BikerAnim::onUpdate() {
    engine::SceneObject* joint = fakeCharPhysJoint.get();
    const controlHub* hub = outsideControls.get();
    // Without the hub (a scene without "gameScenario") there is nothing to follow.
    if (!joint || !hub) return;
    transform().setLocalEulerAngles(joint->transform().localEulerAngles());

    const float dt = time().frameDeltaTime;
    const float H = hub->Horizontal, V = hub->Vertical;
    const float HS = hub->HorizontalMassShift, VS = hub->VerticalMassShift;
    // References, not copies: sendLean and sendMoveAlong read the members, so the new value must
    // already be there when they run.
    float& lean = bikerLeanAngle;
    float& along = bikerMoveAlong;

    // Steering lean.
    if (H < 0 && lean > -1) {
        // Moves at 8 per second and stops at the input. With dt = 0.02 and H = -0.5, lean goes 0,
        // -0.16, -0.32, -0.48, -0.5. A lean already beyond the input, say -0.8, is brought to -0.5
        // in one frame.
        lean = std::max(lean - 8 * dt, H);
        sendLean();
    }
    if (H > 0 && lean < 1) {
        lean = std::min(lean + 8 * dt, H);
        sendLean();
    }
    // Throttle only limits the fore-aft value; the front brake pulls it back.
    if (V > 0 && along < 1) {
        // Can lower the value to V but not raise it: 0.6 with V = 0.4 becomes 0.4, while 0 stays 0
        // at full throttle.
        along = std::min(along, V);
        sendMoveAlong();
    }
    if (V < 0 && along > -1) {
        along = std::max(along - 3 * dt, V);
        sendMoveAlong();
    }
    // Weight shifts.
    if (HS < 0 && lean > -1) {
        // Starts from what steering left above, so the two add up: with H and HS both at -1 and dt
        // = 0.02, lean falls by 0.16 and then 0.12 in one frame.
        lean = std::max(lean - 6 * dt, HS);
        sendLean();
    }
    if (HS > 0 && lean < 1) {
        lean = std::min(lean + 6 * dt, HS);
        sendLean();
    }
    if (VS > 0 && along < 1) {
        along = std::min(along + 3 * dt, VS);
        sendMoveAlong();
    }
    if (VS < 0 && along > -1) {
        along = std::max(along - 3 * dt, VS);
        sendMoveAlong();
    }

    // Restart: the ragdoll goes, the rider comes back.
    const GameManager* gm = GameManager::instance(*this);
    // The ragdoll is found by its name in the scene, so the template has to be called
    // "char_ragDoll" for the copy to match. Clearing the flag lets the next crash launch a new
    // one.
    if (hub->restartBike || (gm && gm->Reset)) {
        if (engine::SceneObject* doll = find("char_ragDoll(Clone)")) destroy(*doll);
        if (engine::SceneObject* hips = transform().find("root/Hips")) hips->setActive(true);
        ragdollLaunched = false;
    }

    bikerComeback();

    const BikeController* bike = bikeController.get();
    // crashed stays true over many frames; the flag keeps this to one ragdoll per crash.
    if (bikeRideOn && bikeRideOn->name == "rigid_bike" && bike && bike->crashed && !ragdollLaunched) createRagDoll();

    engine::SceneObject* poi = poi01.get();
    if (poi && poi->activeInHierarchy() &&
        glm::distance(transform().position(), poi->transform().position()) < distanceToPoi)
        lookPoint = poi01;
    else
        lookPoint = camPoint;

    speedLayers();
}

// Standing still brings the foot down (layer 3) while the bike is level; reversing paddles
// (layer 2) at a playback speed that follows the bike, up to full speed.
void BikerAnim::speedLayers() {
    engine::Animator* anim = myAnimator.get();
    const engine::RigidBody* body = bikeRideOn ? bikeRideOn->getComponent<engine::RigidBody>() : nullptr;
    const BikeController* bike = bikeController.get();
    if (!anim || !body || !bike) return;
    // km/h rounded to one decimal before the comparisons with 15: 4.18 m/s is 15.048, which
    // becomes 15.0 and still counts as slow, while 4.19 m/s becomes 15.1.
    const float s = static_cast<float>(engine::roundHalfEven(glm::length(body->velocity()) * 3.6 * 10) * 0.1);
    float w = 0;
    if (s <= 15 && !bike->isReverseOn) {
        reverseSpeed = 0;
        anim->SetFloat("reverseSpeed", reverseSpeed);
        // Out of reverse the paddling fades and the clips play at their own speed again, also
        // below 15 km/h.
        anim->speed = 1;
        // At dt = 0.02 the weight drops by 0.08 a frame, and the max ends it at exactly 0.
        const float paddling = anim->GetLayerWeight(2);
        if (paddling > 0) anim->SetLayerWeight(2, std::max(paddling - kReverseFadeRate * time().frameDeltaTime, 0.0f));
        const engine::Vec3 e = bikeRideOn->transform().localEulerAngles();
        // Level means within 10 degrees of upright in pitch and roll. Angles wrap at 360, so a
        // tilt of -5 reads as 355 and needs the second half of each test.
        if ((e.x <= 10 || e.x >= 350) && (e.z <= 10 || e.z >= 350)) {
            // The slower the bike, the firmer the foot: 1 at standstill, 0.6 at 6 km/h, 0 at 15.
            w = (15 - s) / 15;
            anim->SetLayerWeight(3, w);
        }
    }
    if (s <= 15 && bike->isReverseOn) {
        // w is still 0 here, as the branch above runs only out of reverse, so the foot layer goes
        // off while paddling.
        anim->SetLayerWeight(3, w);
        anim->SetLayerWeight(2, 1);
        // The animator's parameter gets the uncapped value, the playback speed the capped one: a
        // bikeSpeed of 1.5 gives 0.5 for both, 6 gives 2 and 1.
        reverseSpeed = bike->bikeSpeed / 3;
        anim->SetFloat("reverseSpeed", reverseSpeed);
        reverseSpeed = std::min(reverseSpeed, 1.0f);
        anim->speed = reverseSpeed;
        return;
    }
    // Riding speed turns both layers off at once, without a fade, and undoes the playback speed
    // that reversing set.
    if (s > 15) {
        reverseSpeed = 0;
        anim->SetFloat("reverseSpeed", reverseSpeed);
        anim->SetLayerWeight(3, 0);
        anim->SetLayerWeight(2, 0);
        anim->speed = 1;
    }
}

// Steering and weight shift share the lean value, so both must be exactly 0 before it eases back,
// at 6 per second; the fore-aft value follows the same rule at 2 per second. Otherwise this would
// pull against the input handled in onUpdate.
void BikerAnim::bikerComeback() {
    const controlHub* hub = outsideControls.get();
    if (!hub) return;
    const float dt = time().frameDeltaTime;
    if (hub->Horizontal == 0 && hub->HorizontalMassShift == 0) {
        if (bikerLeanAngle > 0) {
            bikerLeanAngle -= 6 * dt;
            sendLean();
        }
        if (bikerLeanAngle < 0) {
            bikerLeanAngle += 6 * dt;
            sendLean();
        }
    }
    if (hub->Vertical == 0 && hub->VerticalMassShift == 0) {
        if (bikerMoveAlong > 0) {
            bikerMoveAlong -= 2 * dt;
            sendMoveAlong();
        }
        if (bikerMoveAlong < 0) {
            bikerMoveAlong += 2 * dt;
            sendMoveAlong();
        }
    }
}

// Reads the rider's pose and place first, then hides his hips, spawns the copy, poses it and only
// then sets it moving. Without a template it returns with the flag still false and the rider
// visible.
void BikerAnim::createRagDoll() {
    if (ragdollLaunched) return;
    const engine::SceneObject* original = ragDoll.get();
    if (!original) return;
    engine::Quat pose[11];
    for (int i = 0; i < 11; ++i) {
        const engine::SceneObject* b = transform().find(kRagdollBones[i]);
        // A bone missing on the rider gives the identity rotation, which is then written to the
        // ragdoll's bone of that path.
        pose[i] = b ? b->transform().localRotation() : engine::identityQuat();
    }
    const engine::Vec3 position = transform().position();
    const engine::Quat rotation = transform().rotation();
    // Only the hips go inactive. This object stays active, so onUpdate keeps running and can show
    // them again on a restart.
    if (engine::SceneObject* hips = transform().find("root/Hips")) hips->setActive(false);
    engine::SceneObject& doll = runtime().instantiate(*original, position, rotation);
    for (int i = 0; i < 11; ++i)
        if (engine::SceneObject* b = doll.transform().find(kRagdollBones[i])) b->transform().setLocalRotation(pose[i]);
    launch(doll);
    ragdollLaunched = true;
    BikeController* bike = bikeController.get();
    // Applies when this is called directly on a bike that has not crashed: the bike is then marked
    // as crashed too and its centre of mass is moved. From onUpdate crashed is already true, so
    // this is passed over.
    if (bikeRideOn && bikeRideOn->name == "rigid_bike" && bike && !bike->crashed) {
        bike->crashed = true;
        if (engine::RigidBody* body = bikeRideOn->getComponent<engine::RigidBody>())
            body->setCenterOfMass({0, -0.2f, 0});
    }
}

// The rider leaves the bike moving as it moved: every body takes the bike's velocity and turn
// (but not its fall: he starts beside the ground the bike is falling onto).
void BikerAnim::launch(engine::SceneObject& doll) {
    const engine::RigidBody* bike = bikeRideOn ? bikeRideOn->getComponent<engine::RigidBody>() : nullptr;
    if (!bike) return;
    engine::Vec3 velocity = bike->velocity();
    // Cuts only downward speed: -6 becomes 0, while an upward 2 stays.
    velocity.y = std::max(velocity.y, 0.0f);
    const engine::Vec3 turn = bike->angularVelocity();
    for (const char* path : kRagdollBones) {
        engine::SceneObject* bone = doll.transform().find(path);
        // Bones without a rigid body are passed over.
        if (engine::RigidBody* body = bone ? bone->getComponent<engine::RigidBody>() : nullptr) {
            body->setVelocity(velocity);
            body->setAngularVelocity(turn);
        }
    }
}

// Goals are set again on each call because the grips move with the bike. Each target is tested by
// itself, so a missing one leaves the other hand and the gaze working.
void BikerAnim::onIk(int) {
    engine::Animator* anim = myAnimator.get();
    if (!anim) return;
    if (const engine::SceneObject* t = IK_rightHandTarget.get()) {
        anim->SetIKPositionWeight(AvatarIKGoal::RightHand, static_cast<float>(IK_rightWeight));
        anim->SetIKRotationWeight(AvatarIKGoal::RightHand, static_cast<float>(IK_rightWeight));
        anim->SetIKPosition(AvatarIKGoal::RightHand, t->transform().position());
        anim->SetIKRotation(AvatarIKGoal::RightHand, t->transform().rotation());
    }
    if (const engine::SceneObject* t = IK_leftHandTarget.get()) {
        anim->SetIKPositionWeight(AvatarIKGoal::LeftHand, static_cast<float>(IK_leftWeight));
        anim->SetIKRotationWeight(AvatarIKGoal::LeftHand, static_cast<float>(IK_leftWeight));
        anim->SetIKPosition(AvatarIKGoal::LeftHand, t->transform().position());
        anim->SetIKRotation(AvatarIKGoal::LeftHand, t->transform().rotation());
    }
    if (const engine::SceneObject* t = lookPoint.get()) {
        // Follows the target onUpdate chose; the weight of 0.5 turns the gaze only part of the
        // way.
        anim->SetLookAtPosition(t->transform().position());
        anim->SetLookAtWeight(0.5f);
    }
}
