#pragma once
// Plays a controller's layers on the bones under its object: float parameters by name, layer
// weights (layer 0 the base, higher layers blended over it within their masks), a playback
// speed, and an inverse-kinematics pass with hand goals and a look-at. The runtime's animation
// step (after the updates, before the late updates) evaluates every animator, then calls onIk of
// the components on its object for each layer with IK on and applies the goals they set.
// Evaluation reads nothing but its own state, so runs are repeatable.
#include "engine/anim/AnimationClip.h"
#include "engine/anim/TwoBoneIk.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

// In scene files: the controller's file name in Animations/ ("Rider.controller.json"). A file
// that is missing or malformed refuses the scene with the controller's file and JSON path.
struct AnimatorControllerRef {
    std::string name;
    std::shared_ptr<const AnimatorController> data;
};
template <>
struct FieldCodec<AnimatorControllerRef> {
    static void load(const Json& j, AnimatorControllerRef& v, LoadContext& ctx);
    static Json save(const AnimatorControllerRef& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
    static void copy(const AnimatorControllerRef& s, AnimatorControllerRef& d, const CloneMap&) { d = s; }
};

enum class AvatarIKGoal { LeftHand = 0, RightHand = 1 };

class Animator : public Component {
    WHEELIE_COMPONENT(Animator)
public:
    AnimatorControllerRef controller;
    float speed = 1;  // playback speed, 1 = as authored

    void setController(std::shared_ptr<const AnimatorController> c);
    // Unknown names are ignored (set) or read as 0 (get).
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    int layerCount() const { return static_cast<int>(weights_.size()); }
    void SetLayerWeight(int layer, float weight);  // 0..1; layer 0 always plays at full weight
    float GetLayerWeight(int layer) const;

    // Goals for the inverse-kinematics pass; they last for the pass of the layer they are set in.
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetIKPosition(AvatarIKGoal goal, const Vec3& world);
    void SetIKRotation(AvatarIKGoal goal, const Quat& world);
    void SetLookAtPosition(const Vec3& world);
    void SetLookAtWeight(float weight);  // 0..1 of the turn towards the look-at position

    // The animation step: the layers' pose onto the bones, then each IK layer's pass.
    void evaluate(float dt);
    void runIkPasses();
    // The bone by its path in the controller, or null when the model lacks it.
    SceneObject* bone(std::string_view path) const;

    void onEnable() override;
    static void reflect(TypeBuilder<Animator>& t);

private:
    struct Goal {
        float positionWeight = 0, rotationWeight = 0;
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
    };
    // A layer's last sampled pose. It depends on the layer's parameters, and on the playback time
    // only for bones keyed more than once: while the parameters hold, only those are sampled again.
    struct LayerState {
        std::vector<size_t> bones;  // the bones it moves (its mask, or all)
        std::vector<size_t> keyed;  // those with a track of more than one key in one of its clips
        bool sampled = false;       // rotation / position hold the layer at (x, y) and time_
        float x = 0, y = 0;
        float weight = -1;           // at the last evaluation (−1: none yet)
        std::vector<Quat> rotation;  // per bone
        std::vector<Vec3> position;
    };
    void bind();
    void sampleLayer(size_t layer, const std::vector<size_t>& bones);
    void composeBone(size_t bone);
    void writeBones();
    void applyIk();
    bool reachWithShoulder(Transform& upper, const BoneChain& chain, const Vec3& goal);

    std::shared_ptr<const AnimatorController> data_;
    std::vector<float> params_;
    std::vector<float> weights_;
    std::vector<Ref<SceneObject>> bones_;
    std::vector<Quat> bindRotation_, poseRotation_;
    std::vector<Vec3> bindPosition_, posePosition_;
    std::vector<LayerState> layers_;
    std::vector<float> pointWeights_, pointTimes_;
    std::vector<char> dirty_;     // per bone: its pose must be composed again this frame
    std::vector<char> feedback_;  // per bone: outside the base layer, so its pose builds on the last one
    // Per bone: the local pose last written, as the transform holds it (a bone left as written
    // with an unchanged pose is not written again).
    std::vector<Quat> writtenRotation_;
    std::vector<Vec3> writtenPosition_;
    std::vector<char> written_;
    bool bound_ = false;
    bool warned_ = false;
    double time_ = 0;  // s of playback
    Goal goals_[2];
    Vec3 lookAt_{0};
    float lookAtWeight_ = 0;
};

}  // namespace engine
