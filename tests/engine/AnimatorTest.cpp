// The animator on a small skeleton: the cross blend of the base layer, masked layers over it,
// playback speed, the IK pass (hand goals, the shoulder's reach, look-at), and controller and
// clip files refused with the file, the JSON path and the reason.
#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TwoBoneIk.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneError.h"
#include "engine/math/Angles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A data folder with a controller for a body with one arm:
//   root/Hips (blended by "x" and "y"), root/Hips/Chest/Head, root/Hips/Chest/Shoulder/Arm/Forearm/Hand.
struct AnimFiles {
    // The process id keeps test processes that run at the same time apart. Within one process each
    // instance uses the same folder, and the destructor deletes it, so two must not be alive
    // together.
    fs::path dir = fs::temp_directory_path() / ("wheelie_anim_" + std::to_string(::getpid()));
    AnimFiles() { fs::create_directories(dir / "Animations"); }
    ~AnimFiles() { fs::remove_all(dir); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a loader opens it. Writing a name again replaces the old content.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / "Animations" / name) << text; }
    // A single key at time 0 gives the hips one fixed rotation, so playback time has no effect on
    // the clips blended by the base layer.
    static std::string clip(float pitch, float roll) {
        return R"({"length": 1, "bones": {"root/Hips": {"rotation": [[0, [)" + std::to_string(pitch) + ", 0, " +
               std::to_string(roll) + "]]]}}}";
    }
    // The extra text is pasted straight after the second layer's object, so if it is not empty it
    // has to begin with a comma.
    void standard(const std::string& layersExtra = "") {
        write("mid.clip.json", clip(0, 0));
        write("left.clip.json", clip(0, 40));
        write("right.clip.json", clip(0, -40));
        write("fore.clip.json", clip(40, 0));
        // The chest yaws from 0 to 90 degrees in 2 s, or 45 degrees a second, the rate behind the
        // angles expected in the layer tests.
        write("spin.clip.json",
              R"({"length": 2, "bones": {"root/Hips/Chest": {"rotation": [[0, [0, 0, 0]], [2, [0, 90, 0]]]}}})");
        // Only the base layer turns IK on. The second layer starts at weight 0 and its mask names
        // just the chest, so it shows once a test raises the weight.
        write("c.controller.json", R"({"parameters": ["x", "y"],
          "bones": ["root/Hips", "root/Hips/Chest", "root/Hips/Chest/Head", "root/Hips/Chest/Shoulder",
                    "root/Hips/Chest/Shoulder/Arm", "root/Hips/Chest/Shoulder/Arm/Forearm",
                    "root/Hips/Chest/Shoulder/Arm/Forearm/Hand"],
          "clips": {"mid": "mid.clip.json", "left": "left.clip.json", "right": "right.clip.json",
                    "fore": "fore.clip.json", "spin": "spin.clip.json"},
          "layers": [{"name": "Base", "weight": 1, "ik": true, "blend": {"x": "x", "y": "y", "points": [
                        {"at": [0, 0], "clip": "mid"}, {"at": [-1, 0], "clip": "left"}, {"at": [1, 0], "clip": "right"},
                        {"at": [0, 1], "clip": "fore"}]}},
                     {"name": "Over", "weight": 0, "mask": ["root/Hips/Chest"], "clip": "spin"})" +
                                       layersExtra + R"(],
          "ik": {"leftHand": ["root/Hips/Chest/Shoulder/Arm", "root/Hips/Chest/Shoulder/Arm/Forearm",
                              "root/Hips/Chest/Shoulder/Arm/Forearm/Hand"], "head": "root/Hips/Chest/Head"}})");
    }
};

// Feeds the IK pass from fields that a test sets between frames, and records which layer asked and
// how often.
struct GoalSetter : Component {
    WHEELIE_COMPONENT(GoalSetter)
public:
    Vec3 goal{0};
    Vec3 look{0};
    int passes = 0;
    void onIk(int layer) override {
        ++passes;
        lastLayer = layer;
        // Dereferenced without a check, so this component has to sit on the same object as an
        // Animator.
        Animator& a = *object().getComponent<Animator>();
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKRotationWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKPosition(AvatarIKGoal::LeftHand, goal);
        a.SetIKRotation(AvatarIKGoal::LeftHand, identityQuat());
        a.SetLookAtPosition(look);
        // Half weight, which is why the look-at test expects half of each angle.
        a.SetLookAtWeight(0.5f);
    }
    // Starts at -1, which is no layer's index, so a pass that never came cannot pass for layer 0.
    int lastLayer = -1;
};

struct AnimatorTest : ::testing::Test {
    // Declared before the runtime, so it is destroyed after it and the data folder outlives the
    // objects loaded from it. The raw pointers below own nothing; their objects belong to the
    // runtime.
    AnimFiles files;
    std::unique_ptr<Runtime> rt;
    Animator* anim = nullptr;
    GoalSetter* goals = nullptr;
    SceneObject* rider = nullptr;

    // The path starts below the rider, and a wrong one gives a null pointer that is dereferenced
    // here, so it has to match the tree made in build().
    SceneObject& bone(const std::string& path) { return *rider->transform().find(path); }
    // Needs the files on disk first, because it loads the controller: each test calls
    // files.standard() before it.
    void build() {
        RuntimeSettings s;
        s.assetDir = files.dir;
        rt = std::make_unique<Runtime>(s);
        installEngine(*rt);
        rider = &rt->createObject("Rider");
        // The rider stays inactive while its bones, controller and goals are put together, and is
        // switched on only when they are complete.
        rider->setActive(false);
        SceneObject& root = rt->createObject("root", rider);
        SceneObject& hips = rt->createObject("Hips", &root);
        SceneObject& chest = rt->createObject("Chest", &hips);
        chest.transform().setLocalPosition({0, 0.4f, 0});
        rt->createObject("Head", &chest).transform().setLocalPosition({0, 0.3f, 0});
        SceneObject& shoulder = rt->createObject("Shoulder", &chest);
        shoulder.transform().setLocalPosition({-0.05f, 0.25f, 0});
        SceneObject& arm = rt->createObject("Arm", &shoulder);
        arm.transform().setLocalPosition({-0.15f, 0, 0});
        SceneObject& fore = rt->createObject("Forearm", &arm);
        // The two arm bones are 0.3 long each, so the hand reaches 0.6 from the Arm bone; the
        // goals of the reach test are chosen around that length.
        fore.transform().setLocalPosition({0, -0.3f, 0});
        fore.transform().setLocalRotation(euler(-20, 0, 0));  // a slight bend: the elbow's plane
        rt->createObject("Hand", &fore).transform().setLocalPosition({0, -0.3f, 0});
        anim = &rider->addComponent<Animator>();
        anim->setController(std::make_shared<const AnimatorController>(loadController(files.dir, "c.controller.json")));
        goals = &rider->addComponent<GoalSetter>();
        rider->setActive(true);
        // One frame runs here at normal speed, so tests start 1/60 s into playback and with one IK
        // pass already counted.
        rt->frame(1.0f / 60);
    }
    float hipsRoll() {
        const Vec3 e = bone("root/Hips").transform().localEulerAngles();
        // Angles read back from 0 to 360, so a roll of -40 arrives as 320 and is shifted back
        // before it is compared.
        return e.z > 180 ? e.z - 360 : e.z;
    }
};

TEST_F(AnimatorTest, BaseLayerBlendsAlongEachAxisAndHoldsBeyondTheEnds) {
    files.standard();
    build();
    // Puts the goal where the hand already is, so that the arm is not pulled elsewhere while the
    // blend is tested.
    goals->goal = bone("root/Hips/Chest/Shoulder/Arm/Forearm/Hand").transform().position();
    // Columns are x, y, roll and pitch. At x = -0.5 the pose lies halfway between the middle clip
    // and the left one, giving 20 of 40 degrees; x = -3 holds the end value of 40. No point lies
    // on the negative y side, so y = -1 stays at the middle.
    struct Case {
        float x, y, roll, pitch;
    } cases[] = {{0, 0, 0, 0},   {-0.5f, 0, 20, 0}, {-1, 0, 40, 0}, {-3, 0, 40, 0},
                 {1, 0, -40, 0}, {0, 0.5f, 0, 20},  {0, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        anim->SetFloat("x", c.x);
        anim->SetFloat("y", c.y);
        rt->frame(1.0f / 60);
        EXPECT_NEAR(hipsRoll(), c.roll, 0.05f);
        const float pitch = bone("root/Hips").transform().localEulerAngles().x;
        EXPECT_NEAR(pitch > 180 ? pitch - 360 : pitch, c.pitch, 0.05f);
    }
    // Asking for a parameter that the controller does not declare gives 0 and raises no error.
    EXPECT_FLOAT_EQ(anim->GetFloat("unknown"), 0);
}

TEST_F(AnimatorTest, MaskedLayerMovesOnlyItsBonesAndFollowsPlaybackSpeed) {
    files.standard();
    build();
    anim->SetFloat("x", -1);
    anim->SetLayerWeight(1, 1);
    anim->speed = 0.5f;
    for (int i = 0; i < 60; ++i)
        rt->frame(1.0f / 60);  // 1 s at half speed: 0.5 s (and the first frame) into the 2 s turn
    // The frame in build() ran at full speed and counts although the layer had weight 0 then:
    // (1/60 + 0.5) s at 45 degrees a second is 23.25. The tolerance is below the 0.375 degrees of
    // one half-speed frame, so a lost step would show.
    EXPECT_NEAR(bone("root/Hips/Chest").transform().localEulerAngles().y, 23.25f, 0.3f);
    EXPECT_NEAR(hipsRoll(), 40, 0.05f);  // outside the mask the base layer holds
    anim->SetLayerWeight(1, 0.5f);
    rt->frame(1.0f / 60);
    // One more half-speed frame brings the turn to about 23.6 degrees, and half weight over an
    // unturned chest shows half of that.
    EXPECT_NEAR(bone("root/Hips/Chest").transform().localEulerAngles().y, 11.8f, 0.3f);
    anim->SetLayerWeight(0, 0);  // the base layer always plays
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(0), 1);
}

// Frames where nothing of the animation changes still put back a bone moved from outside, and
// a layer faded out leaves its bones to the layers below.
TEST_F(AnimatorTest, HeldPoseStillWinsOverMovedBonesAndFollowsLayerWeights) {
    files.standard();
    build();
    SceneObject& chest = bone("root/Hips/Chest");
    anim->SetFloat("x", -1);
    anim->SetLayerWeight(1, 1);
    anim->speed = 0;  // the turn held at its first key
    // The first frame takes up the new weight and parameter, and the second has nothing new to
    // apply; only then are the bones moved from outside.
    rt->frame(1.0f / 60);
    rt->frame(1.0f / 60);
    bone("root/Hips").transform().setLocalRotation(euler(0, 30, 0));
    chest.transform().setLocalPosition({0, 1, 0});
    rt->frame(1.0f / 60);
    EXPECT_NEAR(hipsRoll(), 40, 0.05f);
    EXPECT_NEAR(bone("root/Hips").transform().localEulerAngles().y, 0, 0.05f);
    // The clips hold rotations only, yet the chest's position has to return too, to the offset it
    // was built with.
    EXPECT_EQ(chest.transform().localPosition(), Vec3(0, 0.4f, 0));
    anim->speed = 1;
    for (int i = 0; i < 30; ++i) rt->frame(1.0f / 60);
    // Playback goes on from where it was held: half a second more adds about 22 degrees, well past
    // the bound.
    EXPECT_GT(chest.transform().localEulerAngles().y, 5);
    anim->SetLayerWeight(1, 0);
    rt->frame(1.0f / 60);
    // No base clip has a key for the chest, so with the layer gone it falls back to its unturned
    // rest. The bound allows about half a degree, far less than the turn just shown.
    EXPECT_GT(std::abs(glm::dot(chest.transform().localRotation(), identityQuat())), 0.99999f);
}

TEST_F(AnimatorTest, HandReachesGoalsWithinReachAndTheShoulderHelpsJustBeyond) {
    files.standard();
    build();
    SceneObject& hand = bone("root/Hips/Chest/Shoulder/Arm/Forearm/Hand");
    // Despite its name this is the position of the Arm bone, the upper end of the two-bone chain,
    // and not that of the Shoulder bone.
    const Vec3 shoulder = bone("root/Hips/Chest/Shoulder/Arm").transform().position();
    // The goals lie about 0.44, 0.46, 0.58 and 0.63 from that point. The arm is 0.6 long, so it
    // cannot reach the last one by itself and the shoulder has to give the rest.
    const Vec3 goals3[] = {shoulder + Vec3(0.1f, -0.3f, 0.3f), shoulder + Vec3(-0.2f, -0.1f, 0.4f),
                           shoulder + Vec3(0, -0.05f, 0.58f), shoulder + Vec3(0.0f, 0.0f, 0.63f)};
    for (const Vec3& g : goals3) {
        goals->goal = g;
        rt->frame(1.0f / 60);
        EXPECT_LT(glm::distance(hand.transform().position(), g), 0.001f);
        EXPECT_GT(std::abs(glm::dot(hand.transform().rotation(), identityQuat())), 0.9999f);
    }
    EXPECT_EQ(goals->lastLayer, 0);  // only the layer with IK on gets a pass
    // One pass came from the frame in build() and one from each of the four goals.
    EXPECT_EQ(goals->passes, 5);
}

TEST_F(AnimatorTest, LookAtTurnsTheHeadPartWayAndNoFurtherThanANeckCan) {
    files.standard();
    build();
    SceneObject& head = bone("root/Hips/Chest/Head");
    goals->goal = bone("root/Hips/Chest/Shoulder/Arm/Forearm/Hand").transform().position();
    goals->look = head.transform().position() + Vec3(10, 0, 10);  // 45° to the right
    rt->frame(1.0f / 60);
    // The target is level with the head, so the turn is pure yaw: 45 degrees at a weight of 0.5
    // gives 22.5.
    EXPECT_NEAR(head.transform().eulerAngles().y, 22.5f, 0.5f);
    goals->look = head.transform().position() + Vec3(0, 0, -10);  // behind: half of at most 60°
    rt->frame(1.0f / 60);
    const Vec3 f = head.transform().forward();
    // The angle to +Z is measured instead of the yaw, because a target straight behind may be
    // approached from either side. The full turn of 180 is cut to 60 before the weight halves it.
    EXPECT_NEAR(glm::degrees(std::acos(f.z)), 30, 0.5f);
}

TEST(TwoBoneIk, StraightArmBendsAndUnreachableGoalsGetTheStraightArmTowardsThem) {
    // Three joints in a straight line, 0.3 apart, define no plane to bend in, so the solver has to
    // find one itself.
    BoneChain c;
    c.position[0] = {0, 0, 0};
    c.position[1] = {0, -0.3f, 0};
    c.position[2] = {0, -0.6f, 0};
    for (Quat& q : c.rotation) q = identityQuat();
    solveTwoBone(c, {0, -0.3f, 0.3f});
    EXPECT_LT(glm::distance(c.position[2], Vec3(0, -0.3f, 0.3f)), 1e-3f);
    // Reaching the goal is not enough: the upper bone must keep its length, or the chain would
    // have been stretched instead of bent.
    EXPECT_NEAR(glm::distance(c.position[0], c.position[1]), 0.3f, 1e-4f);
    // The chain is passed on as the first call left it, now bent. The goal is 5 away along +Z, so
    // the end stops at the full length of 0.6.
    solveTwoBone(c, {0, 0, 5});
    EXPECT_NEAR(c.position[2].z, 0.6f, 1e-3f);
}

TEST(AnimatorFiles, MalformedControllersAndClipsAreRefusedWithFilePathAndReason) {
    // Each case replaces one file and names a part of the expected message. Path parts count from
    // 0: /rotation/1/0 is the time of the second key, 0.2 after 0.5, and /rotation/0/1/1 the
    // middle angle of the first. The clip name with ../ comes with an empty layer list, itself
    // refused in another case, so the order of the checks is fixed too: clips before layers.
    struct Case {
        const char* file;
        const char* text;
        const char* expect;
    } cases[] = {
        {"c.controller.json", "{", "c.controller.json: /: is not valid JSON"},
        {"c.controller.json", R"({"parameters": [], "bones": ["a"], "clips": {}, "layers": []})",
         "/layers: expected at least the base layer"},
        {"c.controller.json", R"({"parameters": ["x"], "bones": ["a"], "clips": {"m": "m.clip.json"},
            "layers": [{"name": "B", "weight": 1, "blend": {"x": "x", "points": [{"at": [1, 0], "clip": "m"}]}}]})",
         "/layers/0/blend/points: expected a point at [0, 0]"},
        {"c.controller.json", R"({"parameters": [], "bones": ["a"], "clips": {"m": "../m.clip.json"}, "layers": []})",
         "/clips/m: expected a file name in Animations/"},
        {"c.controller.json", R"({"parameters": [], "bones": ["a"], "clips": {"m": "m.clip.json"},
            "layers": [{"name": "B", "weight": 2, "clip": "m"}]})",
         "/layers/0/weight: expected a weight from 0 to 1"},
        {"m.clip.json", R"({"length": 1, "bones": {"b": {"rotation": [[0, [0, 0, 0]]]}}})",
         "m.clip.json: /bones/b: not a bone of"},
        {"m.clip.json", R"({"length": 1, "bones": {"a": {"rotation": [[0.5, [0, 0, 0]], [0.2, [0, 0, 0]]]}}})",
         "m.clip.json: /bones/a/rotation/1/0: key times must rise"},
        {"m.clip.json", R"({"length": 1, "bones": {"a": {"rotation": [[0, [0, "x", 0]]]}}})",
         "/bones/a/rotation/0/1/1: expected a number"},
        {"m.clip.json", R"({"length": 0, "bones": {}})", "m.clip.json: /length: expected a length above 0 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each case, so that no broken file is left over for the next one.
        AnimFiles files;
        // A good clip and a good controller are written first and one of them is then overwritten,
        // so that the case's own text is the only reason to refuse. Clip cases are reached through
        // the good controller.
        files.write("m.clip.json", R"({"length": 1, "bones": {}})");
        files.write("c.controller.json", R"({"parameters": [], "bones": ["a"], "clips": {"m": "m.clip.json"},
            "layers": [{"name": "B", "weight": 1, "clip": "m"}]})");
        files.write(c.file, c.text);
        try {
            loadController(files.dir, "c.controller.json");
            // Reached only when loading did not throw, which is a failure for each of these
            // inputs.
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine
