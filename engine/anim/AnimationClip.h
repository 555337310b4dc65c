#pragma once
// Keyframed bone motion, and the controller file that names an animator's bones, clips and
// layers. Both are JSON files under Animations/ of the game's data folder:
//
//   Rider.controller.json
//     {"parameters": ["lean", ...],
//      "bones": ["root/Hips", "root/Hips/Spine", ...],            // paths under the animator
//      "clips": {"ride": "RiderRide.clip.json", ...},
//      "layers": [{"name": "Base", "weight": 1, "ik": true,
//                  "mask": ["root/Hips/lUpperLeg", ...],          // optional: these subtrees only
//                  "blend": {"x": "lean", "y": "moveAlong",       // or "clip": "name"
//                            "points": [{"at": [0, 0], "clip": "ride"}, ...]}}, ...],
//      "ik": {"leftHand": [arm, forearm, hand], "rightHand": [...], "head": "root/.../Head"}}
//   RiderRide.clip.json
//     {"length": 1.0, "loop": true,                               // s
//      "bones": {"root/Hips/Spine": {"rotation": [[t, [pitch, yaw, roll]], ...],   // degrees
//                                     "position": [[t, [x, y, z]], ...]}}}         // m
//
// Keys hold absolute local poses; bones a clip leaves out keep the model's own pose. A blend's
// points lie on its two axes (a cross: the middle, ± x, ± y), each axis blending linearly from
// the middle out to its end points.
#include "engine/math/Types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct BoneTrack {
    int bone = -1;                     // index into the controller's bones
    std::vector<float> rotationTimes;  // s, rising
    std::vector<Quat> rotations;
    std::vector<float> positionTimes;
    std::vector<Vec3> positions;  // m, local
};

struct AnimationClip {
    std::string name;
    float length = 1;  // s, > 0
    bool loop = true;
    std::vector<BoneTrack> tracks;
    std::vector<int> trackOfBone;  // per controller bone: index into tracks, −1 for none
};

struct BlendPoint {
    float x = 0, y = 0;  // parameter values where the clip plays alone
    int clip = -1;
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;                // start weight, 0..1
    bool ikPass = false;             // onIk(layer) runs for this layer
    std::vector<bool> mask;          // per bone; empty: every bone
    int xParam = -1, yParam = -1;    // parameter indices of the blend (−1: unused axis)
    std::vector<BlendPoint> points;  // one point with no axes: a single clip
};

struct IkRig {
    int leftHand[3] = {-1, -1, -1};  // upper arm, forearm, hand
    int rightHand[3] = {-1, -1, -1};
    int head = -1;
};

struct AnimatorController {
    std::string file;  // for messages
    std::vector<std::string> parameters;
    std::vector<std::string> bones;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorLayer> layers;
    IkRig ik;

    int parameter(std::string_view name) const;
};

// Reads a controller and its clips; throws SceneError "<file>: <json path>: <what was wrong>".
AnimatorController loadController(const std::filesystem::path& assetDir, const std::string& name);

// The pose of one track at `time` (s, inside the clip), keys interpolated linearly.
bool sampleRotation(const BoneTrack& track, float time, Quat& out);
bool samplePosition(const BoneTrack& track, float time, Vec3& out);

}  // namespace engine
