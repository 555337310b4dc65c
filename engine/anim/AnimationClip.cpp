/*
 * Turns a controller's JSON and the clip files it names into an AnimatorController, and samples
 * the tracks it holds at a given time. Loading runs in order of dependence: parameters and bones
 * first, then clips, whose bone paths become indices into the bone list, then layers and IK
 * chains, which refer to what came before. Names are resolved to indices here, so sampling
 * compares no strings. A fault goes through Reader::fail, which throws, so a caller gets a
 * complete controller or none.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/core/JsonRead.h"
#include "engine/core/SceneError.h"
#include "engine/math/Angles.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

constexpr size_t kMaxEntries = 4096;  // keys per track, bones, clips: far above any real rider

// Reads one file and reports faults with its name and the JSON path of the faulty value.
class Reader {
public:
    explicit Reader(std::filesystem::path file) : file_(std::move(file)) {}

    // No return is needed after the catch, because fail() always throws. Text that is not JSON
    // gets a fixed message; other read errors pass on their own reason.
    Json parse() {
        try {
            return readJsonFile(file_);
        } catch (const JsonReadError& e) {
            fail("", e.kind == JsonReadError::Kind::NotJson ? "is not valid JSON" : e.reason);
        }
    }
    // An empty path stands for the document's root and is shown as "/".
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw SceneError(file_.string() + ": " + (path.empty() ? "/" : path) + ": " + what);
    }
    // The result refers into `o`, so the parsed document must outlive it.
    const Json& member(const Json& o, const std::string& path, const char* key) const {
        if (!o.is_object()) fail(path, "expected an object");
        auto it = o.find(key);
        if (it == o.end()) fail(path, std::string("expected a \"") + key + "\"");
        return *it;
    }
    // The bound of 1e6 applies to either sign and to each number in these files: times, weights,
    // angles and positions alike.
    float number(const Json& j, const std::string& path) const {
        if (!j.is_number()) fail(path, "expected a number, got " + jsonSummary(j, 40));
        const std::optional<float> v = jsonFloat(j);
        if (!v || std::abs(*v) > 1e6f) fail(path, "expected a finite number of sensible size");
        return *v;
    }
    Vec3 vec3(const Json& j, const std::string& path) const {
        if (!j.is_array() || j.size() != 3) fail(path, "expected [x, y, z]");
        return {number(j[0], path + "/0"), number(j[1], path + "/1"), number(j[2], path + "/2")};
    }
    const std::string& string(const Json& j, const std::string& path) const {
        if (!j.is_string()) fail(path, "expected a string");
        return j.get_ref<const std::string&>();
    }
    const Json& array(const Json& j, const std::string& path) const {
        if (!j.is_array()) fail(path, "expected an array");
        if (j.size() > kMaxEntries) fail(path, "more than " + std::to_string(kMaxEntries) + " entries");
        return j;
    }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// [[t, value], ...] with rising times inside the clip.
template <class V, class Read>
void readKeys(const Reader& r, const Json& keys, const std::string& path, float length, std::vector<float>& times,
              std::vector<V>& values, Read read) {
    r.array(keys, path);
    if (keys.empty()) r.fail(path, "expected at least one key");
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string p = path + "/" + std::to_string(i);
        if (!keys[i].is_array() || keys[i].size() != 2) r.fail(p, "expected [time, value]");
        const float t = r.number(keys[i][0], p + "/0");
        if (t < 0 || t > length) r.fail(p + "/0", "key time outside the clip's length");
        // Strictly rising times keep the divisor in sampleTime() above zero and let it search by
        // bisection. Keys at 0 and at exactly `length` are both allowed.
        if (!times.empty() && t <= times.back()) r.fail(p + "/0", "key times must rise");
        times.push_back(t);
        values.push_back(read(keys[i][1], p + "/1"));
    }
}

// Needs c.bones and c.file filled in already: tracks store indices into the one, and messages
// quote the other.
AnimationClip readClip(const std::filesystem::path& file, const std::string& name, const AnimatorController& c) {
    Reader r(file);
    const Json j = r.parse();
    AnimationClip clip;
    clip.name = name;
    clip.length = r.number(r.member(j, "", "length"), "/length");
    // Looping playback takes the time modulo this length, so zero must not get through. Written as
    // a negation, the test would refuse NaN too.
    if (!(clip.length > 0)) r.fail("/length", "expected a length above 0 s");
    if (auto it = j.find("loop"); it != j.end()) {
        if (!it->is_boolean()) r.fail("/loop", "expected true or false");
        clip.loop = it->get<bool>();
    }
    const Json& bones = r.member(j, "", "bones");
    if (!bones.is_object()) r.fail("/bones", "expected an object of bone paths");
    for (auto it = bones.begin(); it != bones.end(); ++it) {
        const std::string path = "/bones/" + it.key();
        auto bone = std::find(c.bones.begin(), c.bones.end(), it.key());
        if (bone == c.bones.end()) r.fail(path, "not a bone of " + c.file);
        BoneTrack t;
        t.bone = static_cast<int>(bone - c.bones.begin());
        if (!it->is_object()) r.fail(path, "expected {\"rotation\": ..., \"position\": ...}");
        for (auto k = it->begin(); k != it->end(); ++k) {
            // Degrees become quaternions once, at load, so sampling blends orientations rather
            // than separate angles.
            if (k.key() == "rotation")
                readKeys(r, *k, path + "/rotation", clip.length, t.rotationTimes, t.rotations,
                         [&](const Json& v, const std::string& p) { return euler(r.vec3(v, p)); });
            else if (k.key() == "position")
                readKeys(r, *k, path + "/position", clip.length, t.positionTimes, t.positions,
                         [&](const Json& v, const std::string& p) { return r.vec3(v, p); });
            else
                r.fail(path, "unknown key \"" + k.key() + "\"");
        }
        // A bone given as an empty object still gets a track. With no keys in it, sampling reports
        // false and the caller's pose stands.
        clip.tracks.push_back(std::move(t));
    }
    // The reverse of BoneTrack::bone, so a bone's track is found without a search. With three
    // bones and tracks for bones 2 and then 0, this becomes {1, -1, 0}.
    clip.trackOfBone.assign(c.bones.size(), -1);
    for (size_t i = 0; i < clip.tracks.size(); ++i)
        clip.trackOfBone[static_cast<size_t>(clip.tracks[i].bone)] = static_cast<int>(i);
    return clip;
}

int boneIndex(const Reader& r, const AnimatorController& c, const Json& j, const std::string& path) {
    const std::string& name = r.string(j, path);
    auto it = std::find(c.bones.begin(), c.bones.end(), name);
    if (it == c.bones.end()) r.fail(path, "\"" + name + "\" is not one of the bones");
    return static_cast<int>(it - c.bones.begin());
}

// Each bone must lie below the one before it, at any depth. The slash in the prefix keeps
// "root/Arm2" from passing as a child of "root/Arm".
void readChain(const Reader& r, const AnimatorController& c, const Json& j, const std::string& path, int (&out)[3]) {
    if (!j.is_array() || j.size() != 3) r.fail(path, "expected [upper arm, forearm, hand]");
    for (size_t i = 0; i < 3; ++i) out[i] = boneIndex(r, c, j[i], path + "/" + std::to_string(i));
    const auto bone = [&](size_t i) -> const std::string& { return c.bones[static_cast<size_t>(out[i])]; };
    for (size_t i = 1; i < 3; ++i)
        if (bone(i).rfind(bone(i - 1) + "/", 0) != 0)
            r.fail(path + "/" + std::to_string(i), "expected a child of the bone before it");
}

AnimatorLayer readLayer(const Reader& r, const AnimatorController& c, const Json& j, const std::string& path,
                        const std::map<std::string, int>& clips) {
    AnimatorLayer layer;
    layer.name = r.string(r.member(j, path, "name"), path + "/name");
    layer.weight = r.number(r.member(j, path, "weight"), path + "/weight");
    if (layer.weight < 0 || layer.weight > 1) r.fail(path + "/weight", "expected a weight from 0 to 1");
    if (auto it = j.find("ik"); it != j.end()) {
        if (!it->is_boolean()) r.fail(path + "/ik", "expected true or false");
        layer.ikPass = it->get<bool>();
    }
    // No mask leaves the vector empty, which means every bone. An empty array in the file is
    // different: the vector is sized with all entries false, so the layer moves nothing.
    if (auto it = j.find("mask"); it != j.end()) {
        r.array(*it, path + "/mask");
        layer.mask.assign(c.bones.size(), false);
        for (size_t i = 0; i < it->size(); ++i) {
            const std::string& top =
                c.bones[static_cast<size_t>(boneIndex(r, c, (*it)[i], path + "/mask/" + std::to_string(i)))];
            // Marks the named bone and its whole subtree. Entries only ever set flags, so
            // overlapping subtrees do no harm and their order does not matter.
            for (size_t b = 0; b < c.bones.size(); ++b)
                if (c.bones[b] == top || c.bones[b].rfind(top + "/", 0) == 0) layer.mask[b] = true;
        }
    }
    auto clipOf = [&](const Json& v, const std::string& p) {
        const std::string& name = r.string(v, p);
        auto it = clips.find(name);
        if (it == clips.end()) r.fail(p, "\"" + name + "\" is not one of the clips");
        return it->second;
    };
    auto param = [&](const Json& v, const std::string& p) {
        const int i = c.parameter(r.string(v, p));
        if (i < 0) r.fail(p, "not one of the parameters");
        return i;
    };
    if (auto it = j.find("clip"); it != j.end()) {
        // A lone clip is stored as a blend of one point in the middle with both axes unused, so
        // the animator needs no separate case for it; a single point takes the full weight.
        layer.points.push_back({0, 0, clipOf(*it, path + "/clip")});
    } else {
        const Json& blend = r.member(j, path, "blend");
        const std::string bp = path + "/blend";
        // An axis left out keeps parameter index -1. If `blend` is not an object, contains() is
        // false here and the member() call below reports it.
        if (blend.contains("x")) layer.xParam = param(blend["x"], bp + "/x");
        if (blend.contains("y")) layer.yParam = param(blend["y"], bp + "/y");
        const Json& points = r.array(r.member(blend, bp, "points"), bp + "/points");
        bool middle = false;
        for (size_t i = 0; i < points.size(); ++i) {
            const std::string p = bp + "/points/" + std::to_string(i);
            const Json& at = r.member(points[i], p, "at");
            if (!at.is_array() || at.size() != 2) r.fail(p + "/at", "expected [x, y]");
            BlendPoint pt{r.number(at[0], p + "/at/0"), r.number(at[1], p + "/at/1"),
                          clipOf(r.member(points[i], p, "clip"), p + "/clip")};
            // The animator weighs each axis by itself, so a diagonal point would belong to neither
            // and never play.
            if (pt.x != 0 && pt.y != 0) r.fail(p + "/at", "expected a point on an axis (x or y zero)");
            // Without a parameter the axis is never evaluated, and such a point could not gain any
            // weight.
            if ((pt.x != 0 && layer.xParam < 0) || (pt.y != 0 && layer.yParam < 0))
                r.fail(p + "/at", "a point off the middle needs that axis's parameter");
            middle = middle || (pt.x == 0 && pt.y == 0);
            layer.points.push_back(pt);
        }
        // The middle takes the weight the axes leave over: with one more point at x = 1 and the
        // parameter at 0.3, that point gets 0.3 and the middle 0.7. An empty list of points fails
        // here too.
        if (!middle) r.fail(bp + "/points", "expected a point at [0, 0]");
    }
    return layer;
}

// Returns how far `t` lies from key i to the next, from 0 up to but not including 1. For times {0,
// 0.5, 1} and t = 0.75, i is 1 and the result 0.5.
float sampleTime(const std::vector<float>& times, float t, size_t& i) {
    // The key at or before t; i + 1 the one after (when there is one).
    auto it = std::upper_bound(times.begin(), times.end(), t);
    // upper_bound gives the first key after `t`, so the one wanted is just before it. Ahead of the
    // first key there is none, and i stays at 0.
    i = it == times.begin() ? 0 : static_cast<size_t>(it - times.begin()) - 1;
    // Zero holds a single key: the last one from its time on, or the first one before its time. It
    // also keeps the division from reading past the end.
    if (i + 1 >= times.size() || t <= times[i]) return 0;
    return (t - times[i]) / (times[i + 1] - times[i]);
}

// The keys' value at `time`, blended between the keys either side; false for no keys.
template <class T, class Blend>
bool sampleKeys(const std::vector<float>& times, const std::vector<T>& keys, float time, T& out, Blend blend) {
    // `out` is left as it was, so a caller can put a fallback pose there beforehand, as the
    // animator does with the bind pose.
    if (keys.empty()) return false;
    size_t i = 0;
    const float f = sampleTime(times, time, i);
    // A fraction above zero implies that key i + 1 exists; at zero it may not, so it is not
    // touched.
    out = f > 0 ? blend(keys[i], keys[i + 1], f) : keys[i];
    return true;
}

}  // namespace

int AnimatorController::parameter(std::string_view name) const {
    auto it = std::find(parameters.begin(), parameters.end(), name);
    return it == parameters.end() ? -1 : static_cast<int>(it - parameters.begin());
}

AnimatorController loadController(const std::filesystem::path& assetDir, const std::string& name) {
    const std::filesystem::path dir = assetDir / "Animations";
    Reader r(dir / name);
    const Json j = r.parse();
    AnimatorController c;
    c.file = r.file().string();
    const Json& params = r.array(r.member(j, "", "parameters"), "/parameters");
    for (size_t i = 0; i < params.size(); ++i)
        c.parameters.push_back(r.string(params[i], "/parameters/" + std::to_string(i)));
    const Json& bones = r.array(r.member(j, "", "bones"), "/bones");
    for (size_t i = 0; i < bones.size(); ++i) {
        const std::string& b = r.string(bones[i], "/bones/" + std::to_string(i));
        // Bones are looked up by path and the first match wins, so a repeated path would leave its
        // second entry unreachable.
        if (b.empty() || std::find(c.bones.begin(), c.bones.end(), b) != c.bones.end())
            r.fail("/bones/" + std::to_string(i), "expected a bone path named once");
        c.bones.push_back(b);
    }
    const Json& clips = r.member(j, "", "clips");
    if (!clips.is_object()) r.fail("/clips", "expected an object of clip files");
    std::map<std::string, int> clipIndex;
    for (auto it = clips.begin(); it != clips.end(); ++it) {
        const std::string& file = r.string(*it, "/clips/" + it.key());
        // Keeps the clip file directly inside Animations/. The test for ".." matches anywhere, so
        // a name such as "a..b.json" is refused as well.
        if (file.find("..") != std::string::npos || file.find('/') != std::string::npos)
            r.fail("/clips/" + it.key(), "expected a file name in Animations/");
        // The index is taken before the push, so it is the slot the clip is about to fill. Two
        // names for one file give two separate clips.
        clipIndex[it.key()] = static_cast<int>(c.clips.size());
        c.clips.push_back(readClip(dir / file, it.key(), c));
    }
    const Json& layers = r.array(r.member(j, "", "layers"), "/layers");
    if (layers.empty()) r.fail("/layers", "expected at least the base layer");
    // Comes after the clips and parameters, since a layer stores indices into both and an unknown
    // name is an error. Layer 0 is the base that later ones blend over.
    for (size_t i = 0; i < layers.size(); ++i)
        c.layers.push_back(readLayer(r, c, layers[i], "/layers/" + std::to_string(i), clipIndex));
    // Parts left out keep their -1 indices, and the animator skips an arm or head marked so.
    if (auto it = j.find("ik"); it != j.end()) {
        if (it->contains("leftHand")) readChain(r, c, (*it)["leftHand"], "/ik/leftHand", c.ik.leftHand);
        if (it->contains("rightHand")) readChain(r, c, (*it)["rightHand"], "/ik/rightHand", c.ik.rightHand);
        if (it->contains("head")) c.ik.head = boneIndex(r, c, (*it)["head"], "/ik/head");
    }
    return c;
}

// slerp takes the shorter way round: yaw keys of 350° and 10° turn through 20°, not 340°.
bool sampleRotation(const BoneTrack& track, float time, Quat& out) {
    return sampleKeys(track.rotationTimes, track.rotations, time, out,
                      [](const Quat& a, const Quat& b, float f) { return glm::slerp(a, b, f); });
}

// Independent of the rotation keys: a track with rotations alone returns false here and leaves
// `out` unchanged.
bool samplePosition(const BoneTrack& track, float time, Vec3& out) {
    return sampleKeys(track.positionTimes, track.positions, time, out,
                      [](const Vec3& a, const Vec3& b, float f) { return glm::mix(a, b, f); });
}

}  // namespace engine
