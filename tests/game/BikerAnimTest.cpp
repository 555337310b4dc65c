// The rider's parameters, layers, ragdoll and IK on a held bike (the controller disabled, so a
// test writes its state), and the rider on the three real bikes in the ride scene.
#include "BikeRig.h"
#include "GameFixture.h"
#include "Scripts/GameManager.h"
#include "Scripts/MainMenu.h"
#include "engine/anim/Animator.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Joint.h"
#include "kestrelrig/Scripts/BikerAnim.h"

#include <cmath>

namespace {

// Puts the Rider template on the held bike and adds the hub, the manager and a point of interest.
// Tests write to the hub and the bike, run frames, then read the rider and its animator. Call
// startRider() first, as the pointers are null until then.
struct RiderRig : rig::Fixture {
    BikerAnim* rider = nullptr;
    controlHub* hub = nullptr;
    engine::Animator* anim = nullptr;

    void startRider(const char* bikeName = "rigid_bike") {
        // Without gravity and with high drag the body stays about where a test leaves it, although
        // it is a real rigid body with a velocity that the rider reads.
        engine::Json scene = rig::bikeScene(engine::Json::parse(
            R"([{"type": "RigidBody", "fields": {"mass": 150, "useGravity": false, "angularDrag": 50, "drag": 50}}])"));
        scene["objects"].push_back(
            engine::Json::parse(R"({"name": "gameScenario", "components": [{"type": "controlHub"}]})"));
        scene["objects"].push_back(engine::Json::parse(R"({"name": "GameManager", "tag": "GameManager",
            "components": [{"type": "GameManager", "fields": {"Player": ["rigid_bike"]}}]})"));
        // Object 1 is the bike in the scene that bikeScene() builds; the ground is object 0.
        engine::Json& bikeNode = scene["objects"][1];
        bikeNode["children"].push_back(engine::Json::parse(R"({"name": "fakeJoint"})"));
        bikeNode["children"].push_back(engine::Json::parse(R"({"name": "grip_l", "position": [-0.3, 0.45, 0.45]})"));
        bikeNode["children"].push_back(engine::Json::parse(R"({"name": "grip_r", "position": [0.3, 0.45, 0.45]})"));
        bikeNode["children"].push_back(engine::Json::parse(R"({"name": "ahead", "position": [0, 1, 12]})"));
        // The empty key in "set" addresses the template's root, where BikerAnim sits. The targets
        // are paths to the children added above, so those names must agree with the ones here.
        bikeNode["children"].push_back(
            engine::Json::parse(R"({"template": "Rider", "name": "Rider", "position": [0, 0.47, -0.17],
            "set": {"": {"BikerAnim": {"fakeCharPhysJoint": "rigid_bike/fakeJoint", "bikeRideOn": "rigid_bike",
                                       "IK_leftHandTarget": "rigid_bike/grip_l", "IK_rightHandTarget": "rigid_bike/grip_r",
                                       "camPoint": "rigid_bike/ahead", "poi01": "poi", "distanceToPoi": 10}}}})"));
        // Starts 20 m to the side, beyond the distanceToPoi of 10, so the rider looks ahead until
        // a test moves it closer.
        scene["objects"].push_back(engine::Json::parse(R"({"name": "poi", "position": [20, 1, 0]})"));
        // Every path names the bike, so a renamed bike is renamed throughout.
        std::string text = scene.dump();
        // The 10 is the length of "rigid_bike". The search goes on one character after each hit,
        // so the new name must not contain "rigid_bike" beyond its first character, or the loop
        // would not end.
        for (size_t at = text.find("rigid_bike"); at != std::string::npos; at = text.find("rigid_bike", at + 1))
            text.replace(at, 10, bikeName);
        scene = engine::Json::parse(text);
        start(scene);
        // start() looks for "rigid_bike" only and finds nothing after a rename, so the bike is
        // looked up again under the name in use.
        bike_ = rt->find(bikeName);
        bike = bike_ ? bike_->getComponent<BikeController>() : nullptr;
        rider = obj("Rider").getComponent<BikerAnim>();
        hub = rt->find("gameScenario")->getComponent<controlHub>();
        anim = obj("Rider").getComponent<engine::Animator>();
        frames(2);
    }
    // Counts ragdolls among the root objects. One that is already queued for destruction is left
    // out, so a removal counts as soon as it has been asked for.
    int ragdolls() {
        int n = 0;
        for (engine::SceneObject* r : rt->roots())
            if (r->name == "char_ragDoll(Clone)" && !r->destroyQueued()) ++n;
        return n;
    }
    engine::SceneObject* bike_ = nullptr;
    // Hides the member of the same name in rig::Fixture. The base class helpers front() and rear()
    // still use their own pointer, which stays null for a renamed bike.
    BikeController* bike = nullptr;
};

TEST_F(RiderRig, SteeringLeanFallsAtEightPerSecondAndReturnsAtSix) {
    startRider();
    hub->Horizontal = -1;
    frames(1, 0.02f);
    // One frame at 8 per second is 8 · 0.02 = 0.16. The next 20 frames would add 3.2, so the lean
    // stops at the input of -1; on release a frame gives back 6 · 0.02 = 0.12, which leaves -0.88.
    EXPECT_NEAR(rider->bikerLeanAngle, -0.16f, 1e-5f);
    EXPECT_FLOAT_EQ(anim->GetFloat("lean"), rider->bikerLeanAngle);
    frames(20, 0.02f);
    EXPECT_FLOAT_EQ(rider->bikerLeanAngle, -1.0f);
    hub->Horizontal = 0;
    frames(1, 0.02f);
    EXPECT_NEAR(rider->bikerLeanAngle, -0.88f, 1e-5f);
}

TEST_F(RiderRig, ThrottleOnlyLimitsMoveAlong) {
    startRider();
    // The throttle acts as an upper limit: 0.9 is cut to 0.4 at once, while a value of 0 stays 0
    // through 30 frames of full throttle.
    rider->bikerMoveAlong = 0.9f;
    hub->Vertical = 0.4f;
    frames(1);
    EXPECT_FLOAT_EQ(rider->bikerMoveAlong, 0.4f);
    rider->bikerMoveAlong = 0;
    hub->Vertical = 1;
    frames(30);
    EXPECT_FLOAT_EQ(rider->bikerMoveAlong, 0.0f);
}

TEST_F(RiderRig, SmallLeanCrossesZeroAndBackInOneFrame) {
    startRider();
    rider->bikerLeanAngle = 0.05f;
    // A return of 6 per second makes a step of 0.1 in this frame, more than the lean of 0.05
    // itself. A step through zero and an equal one back leave the value where it began.
    rt->frame(1.0f / 60);
    EXPECT_NEAR(rider->bikerLeanAngle, 0.05f, 1e-6f);
}

TEST_F(RiderRig, StandstillAndReversingLayersFollowTheSpeed) {
    startRider();
    engine::RigidBody& body = *bike_->getComponent<engine::RigidBody>();
    struct Case {
        float kmh;
        bool reverse;
        float layer3, layer2, sent, playback;
    } cases[] = {
        {7.5f, false, 0.5f, 0, 0, 1},
        {16, false, 0, 0, 0, 1},
        {6, true, 0, 1, 2.0f, 1},
        {1.5f, true, 0, 1, 0.5f, 0.5f},
    };
    // The reverse cases come last on purpose. Paddling on layer 2 fades out after reverse ends, so
    // a forward case behind them would still find some weight there. In both reverse rows the
    // speed sent is a third of the km/h, and playback is that value capped at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmh);
        bike->isReverseOn = c.reverse;
        bike->bikeSpeed = c.kmh;
        // The disabled controller does not link the two speeds, so the test sets both: bikeSpeed
        // in km/h and the body's velocity in m/s, hence the 3.6.
        body.setVelocity({0, 0, c.kmh / 3.6f});
        bike_->transform().setRotation(engine::identityQuat());
        // Called directly, because the physics step of a whole frame would let the drag of 50 slow
        // the body.
        rider->onUpdate();  // the layers read the body's velocity as it is now
        EXPECT_NEAR(anim->GetLayerWeight(3), c.layer3, 1e-5f);
        EXPECT_NEAR(anim->GetLayerWeight(2), c.layer2, 1e-5f);
        EXPECT_NEAR(anim->GetFloat("reverseSpeed"), c.sent, 1e-5f);
        EXPECT_NEAR(anim->speed, c.playback, 1e-5f);
    }
}

// Reversing at a standstill stops the clips (playback follows the speed, 0 here); reverse off,
// they play at their own speed at once and the paddling fades within a quarter second.
TEST_F(RiderRig, OutOfReverseAtAStandstillTheRiderMovesOnAndThePaddlingFades) {
    startRider();
    bike->bikeSpeed = 0;
    bike->isReverseOn = true;
    frames(5);
    ASSERT_EQ(anim->speed, 0);
    ASSERT_EQ(anim->GetLayerWeight(2), 1);
    bike->isReverseOn = false;
    frames(1);
    EXPECT_EQ(anim->speed, 1);
    // Strictly between 0 and 1 shows a fade in progress, neither a cut nor a weight that stays.
    EXPECT_LT(anim->GetLayerWeight(2), 1);
    EXPECT_GT(anim->GetLayerWeight(2), 0);
    // With the frame above this makes 13 frames of 0.02 s, or 0.26 s, just past the quarter second
    // of the fade.
    frames(12);
    EXPECT_EQ(anim->GetLayerWeight(2), 0);
    EXPECT_NEAR(anim->GetLayerWeight(3), 1, 0.05f);  // the foot down of a standstill
}

TEST_F(RiderRig, OneRagdollPerCrashARestartRemovesItAndTheNextCrashSpawnsAgain) {
    startRider();
    bike->crashed = true;
    // The crash flag stays set for all 30 frames, so a spawn that did not remember its launch
    // would leave many ragdolls instead of one.
    frames(30);
    EXPECT_EQ(ragdolls(), 1);
    EXPECT_TRUE(rider->ragdollLaunched);
    // The rider's own body is hidden while the ragdoll stands in for it, and must come back after
    // the restart.
    EXPECT_FALSE(obj("Rider").transform().find("root/Hips")->activeSelf());

    bike->crashed = false;
    // The crash flag is cleared before the restart is requested, otherwise the rider would still
    // see a crash and could launch again. The request lasts one frame, as a key press would.
    hub->restartBike = true;
    frames(1);
    hub->restartBike = false;
    frames(1);
    EXPECT_EQ(ragdolls(), 0);
    EXPECT_FALSE(rider->ragdollLaunched);
    EXPECT_TRUE(obj("Rider").transform().find("root/Hips")->activeSelf());

    bike->crashed = true;
    frames(5);
    EXPECT_EQ(ragdolls(), 1);
}

TEST_F(RiderRig, ABikeNamedOtherwiseNeverSpawnsARagdoll) {
    // The rename covers all paths in the scene, so the references still resolve and the name is
    // the only thing that differs from the crash test above.
    startRider("other_bike");
    bike->crashed = true;
    frames(10);
    EXPECT_EQ(ragdolls(), 0);
    EXPECT_FALSE(rider->ragdollLaunched);
}

TEST_F(RiderRig, RagdollStartsInTheRidersPose) {
    startRider();
    // Steering moves the rider out of the neutral pose, so a ragdoll that kept its template's pose
    // would not pass.
    hub->Horizontal = 0.7f;
    frames(20);
    engine::Quat pose[11];
    for (int i = 0; i < 11; ++i)
        pose[i] = obj("Rider").transform().find(BikerAnim::kRagdollBones[i])->transform().localRotation();
    // No frame runs between this call and the comparison, so physics has no chance to move the
    // bones.
    rider->createRagDoll();
    engine::SceneObject* doll = rt->find("char_ragDoll(Clone)");
    ASSERT_NE(doll, nullptr);
    for (int i = 0; i < 11; ++i) {
        const engine::Quat q = doll->transform().find(BikerAnim::kRagdollBones[i])->transform().localRotation();
        // A quaternion and its negative are the same rotation, hence the absolute value. The bound
        // of 1 - 1e-6 allows about 0.16 degrees of difference per bone.
        EXPECT_GT(std::abs(glm::dot(q, pose[i])), 1 - 1e-6f) << BikerAnim::kRagdollBones[i];
    }
    // Called from outside the crash path it marks the bike crashed.
    EXPECT_TRUE(bike->crashed);
}

TEST_F(RiderRig, HeadTurnsToThePointOfInterestOnlyWhenNear) {
    startRider();
    engine::SceneObject& poi = obj("poi");
    engine::SceneObject* head = obj("Rider").transform().find("root/Hips/Spine/Chest/Neck/Head");
    // Cosine of the angle between the head's forward direction and the line to the point: 1 means
    // looking straight at it.
    auto facing = [&] {
        const engine::Vec3 to = glm::normalize(poi.transform().position() - head->transform().position());
        return glm::dot(head->transform().forward(), to);
    };
    frames(2);
    EXPECT_EQ(rider->lookPoint.get(), rider->camPoint.get());
    // Measured before the point moves, as the baseline that the turned head must beat.
    const float far = facing();
    poi.transform().setPosition({3, 1.2f, 0});
    frames(2);
    EXPECT_EQ(rider->lookPoint.get(), &poi);
    EXPECT_GT(facing(), far + 0.2f);
    // The point is still near, so the return to camPoint comes from its being inactive and not
    // from distance.
    poi.setActive(false);
    frames(1);
    EXPECT_EQ(rider->lookPoint.get(), rider->camPoint.get());
}

// The real bikes: hands on the grips at every steering angle, and the ragdoll at rest.
struct RiderOnBikes : GameFixture {
    // The order must match the Bikeselection values, because the test sets the index and then
    // looks for the bike under the name at that index.
    static constexpr const char* kBikes[3] = {"SportBike", "ChopperBike", "MotardBike"};
};

TEST_F(RiderOnBikes, HandsStayWithinACentimetreOfTheGripsAtEverySteeringAngle) {
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(kBikes[b]);
        load();
        // Set after the load and before the first frame, so that the ride's first frames already
        // run with this bike.
        GameConstant::of(*rt).Bikeselection = b;
        const std::string base = std::string(kBikes[b]) + "/rigid_bike/";
        engine::SceneObject* arm[2] = {
            rt->findPath(base + "Rider/root/Hips/Spine/Chest/lShoulder/lArm/lForearm/lHand"),
            rt->findPath(base + "Rider/root/Hips/Spine/Chest/rShoulder/rArm/rForearm/rHand")};
        engine::SceneObject* grip[2] = {rt->findPath(base + "handlebar/front_frame/ik_grip_l"),
                                        rt->findPath(base + "handlebar/front_frame/ik_grip_r")};
        ASSERT_TRUE(arm[0] && arm[1] && grip[0] && grip[1]);
        frames(5);
        float worst = 0;
        for (float h : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
            in().setAxisOverride("Horizontal", h);
            // The distance is taken in each of the 20 frames and not just at the end, so hands
            // that lag behind while the bars turn count as well.
            for (int f = 0; f < 20; ++f) {
                frames(1);
                for (int s = 0; s < 2; ++s)
                    worst =
                        std::max(worst, glm::distance(arm[s]->transform().position(), grip[s]->transform().position()));
            }
        }
        EXPECT_LT(worst, 0.01f);
    }
}

// The garage's previews put the rider's hands where the ride does, the chopper's high bars too.
TEST_F(RiderOnBikes, GaragePreviewHandsSitOnTheGripsOfEveryBike) {
    load("MainMenu");
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(kBikes[b]);
        const std::string base = "Garage3D/bike_" + std::to_string(b) + "/rigid_bike/";
        engine::SceneObject* preview = rt->findPath("Garage3D/bike_" + std::to_string(b));
        ASSERT_NE(preview, nullptr);
        // The preview is looked up first and then selected; the frames that follow let it become
        // active and the arms reach their targets before anything is measured.
        rt->componentsOfType<MainMenu>().at(0)->BikePreview(b);
        frames(3);
        ASSERT_TRUE(preview->activeInHierarchy());
        for (const char* side : {"l", "r"}) {
            // For "l" this builds lShoulder/lArm/lForearm/lHand.
            const std::string arm = std::string(side) + "Shoulder/" + side + "Arm/" + side + "Forearm/" + side + "Hand";
            engine::SceneObject* hand = rt->findPath(base + "Rider/root/Hips/Spine/Chest/" + arm);
            engine::SceneObject* grip = rt->findPath(base + "handlebar/front_frame/ik_grip_" + side);
            ASSERT_TRUE(hand && grip) << side;
            EXPECT_LT(glm::distance(hand->transform().position(), grip->transform().position()), 0.01f) << side;
        }
    }
}

}  // namespace
