#include "engine/anim/Animator.h"

#include "engine/anim/TwoBoneIk.h"
#include "engine/core/Log.h"
#include "engine/core/SceneError.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

void FieldCodec<AnimatorControllerRef>::load(const Json& j, AnimatorControllerRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) ctx.fail("the name of a controller file in Animations/", j);
    const std::string name = j.get<std::string>();
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos)
        ctx.fail("the name of a controller file in Animations/", j);
    try {
        v = {name, std::make_shared<const AnimatorController>(loadController(ctx.assetDir(), name))};
    } catch (const SceneError& e) {
        ctx.failMessage(std::string("the animator controller cannot be used: ") + e.what());
    }
}

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("controller", &Animator::controller).field("speed", &Animator::speed);
}

void Animator::onEnable() {
    if (controller.data != data_) setController(controller.data);
}

void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    data_ = std::move(c);
    controller.data = data_;
    params_.assign(data_ ? data_->parameters.size() : 0, 0.0f);
    weights_.clear();
    if (data_)
        for (const AnimatorLayer& l : data_->layers) weights_.push_back(l.weight);
    if (!weights_.empty()) weights_[0] = 1;
    bound_ = false;
    time_ = 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (!data_) return;
    const int i = data_->parameter(name);
    if (i >= 0) params_[static_cast<size_t>(i)] = value;
}

float Animator::GetFloat(std::string_view name) const {
    if (!data_) return 0;
    const int i = data_->parameter(name);
    return i >= 0 ? params_[static_cast<size_t>(i)] : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer <= 0 || layer >= layerCount() || !std::isfinite(weight)) return;
    weights_[static_cast<size_t>(layer)] = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? weights_[static_cast<size_t>(layer)] : 0.0f;
}

void Animator::SetIKPositionWeight(AvatarIKGoal g, float w) {
    goals_[static_cast<int>(g)].positionWeight = std::clamp(w, 0.0f, 1.0f);
}
void Animator::SetIKRotationWeight(AvatarIKGoal g, float w) {
    goals_[static_cast<int>(g)].rotationWeight = std::clamp(w, 0.0f, 1.0f);
}
void Animator::SetIKPosition(AvatarIKGoal g, const Vec3& p) { goals_[static_cast<int>(g)].position = p; }
void Animator::SetIKRotation(AvatarIKGoal g, const Quat& q) { goals_[static_cast<int>(g)].rotation = q; }
void Animator::SetLookAtPosition(const Vec3& p) { lookAt_ = p; }
void Animator::SetLookAtWeight(float w) { lookAtWeight_ = std::clamp(w, 0.0f, 1.0f); }

SceneObject* Animator::bone(std::string_view path) const {
    if (!data_) return nullptr;
    for (size_t i = 0; i < data_->bones.size(); ++i)
        if (data_->bones[i] == path) return i < bones_.size() ? bones_[i].get() : object().transform().find(path);
    return nullptr;
}

// The model's pose when the animator first plays is its bind pose: bones a clip leaves out keep it.
void Animator::bind() {
    const size_t n = data_->bones.size();
    bones_.assign(n, {});
    bindRotation_.assign(n, identityQuat());
    bindPosition_.assign(n, Vec3(0));
    for (size_t i = 0; i < n; ++i) {
        SceneObject* o = object().transform().find(data_->bones[i]);
        if (!o) {
            if (!warned_) log().info("Animator on " + object().path() + ": no bone \"" + data_->bones[i] + "\"");
            warned_ = true;
            continue;
        }
        bones_[i] = Ref<SceneObject>(o, o->lifeToken());
        bindRotation_[i] = o->transform().localRotation();
        bindPosition_[i] = o->transform().localPosition();
    }
    poseRotation_ = bindRotation_;
    posePosition_ = bindPosition_;
    // Everything a frame needs is sized here, so evaluating allocates nothing.
    size_t points = 0;
    layers_.assign(data_->layers.size(), {});
    for (size_t li = 0; li < layers_.size(); ++li) {
        const AnimatorLayer& l = data_->layers[li];
        LayerState& s = layers_[li];
        for (size_t b = 0; b < n; ++b) {
            if (!l.mask.empty() && !l.mask[b]) continue;
            s.bones.push_back(b);
            for (const BlendPoint& p : l.points) {
                const AnimationClip& clip = data_->clips[static_cast<size_t>(p.clip)];
                const int ti = clip.trackOfBone[b];
                if (ti < 0) continue;
                const BoneTrack& track = clip.tracks[static_cast<size_t>(ti)];
                if (track.rotations.size() > 1 || track.positions.size() > 1) {
                    s.keyed.push_back(b);
                    break;
                }
            }
        }
        s.rotation = bindRotation_;
        s.position = bindPosition_;
        points = std::max(points, l.points.size());
    }
    pointWeights_.assign(points, 0.0f);
    pointTimes_.assign(points, 0.0f);
    dirty_.assign(n, 0);
    feedback_.assign(n, 1);
    if (!layers_.empty())
        for (size_t b : layers_[0].bones) feedback_[b] = 0;
    writtenRotation_.assign(n, identityQuat());
    writtenPosition_.assign(n, Vec3(0));
    written_.assign(n, 0);
    bound_ = true;
}

namespace {

// Weights of a cross blend's points: along each axis the two points around the value share it
// linearly (the end points hold beyond the ends); the middle takes what the axes leave.
void crossWeights(const AnimatorLayer& l, float x, float y, std::vector<float>& w) {
    w.assign(l.points.size(), 0.0f);
    if (l.points.size() == 1) {
        w[0] = 1;
        return;
    }
    size_t middle = 0;
    auto axis = [&](bool isX, float v) {
        const auto along = [&](size_t i) { return std::abs(isX ? l.points[i].x : l.points[i].y); };
        // The nearest points on this side of the middle, below and above |v|.
        constexpr size_t kNone = SIZE_MAX;
        size_t lo = kNone, hi = kNone;
        for (size_t i = 0; i < l.points.size(); ++i) {
            const BlendPoint& p = l.points[i];
            const float a = isX ? p.x : p.y, other = isX ? p.y : p.x;
            if (a == 0 && other == 0) middle = i;
            if (a == 0 || other != 0 || (a > 0) != (v > 0)) continue;
            const float d = std::abs(a);
            if (d <= std::abs(v) && (lo == kNone || d > along(lo))) lo = i;
            if (d > std::abs(v) && (hi == kNone || d < along(hi))) hi = i;
        }
        if (v == 0) return;
        const float av = std::abs(v);
        const float loAt = lo == kNone ? 0.0f : along(lo);
        if (hi == kNone) {  // beyond the last point (or no point on this side): the last one holds
            if (lo != kNone)
                w[lo] += 1;
            else
                w[middle] += 0;  // nothing on this side: the middle keeps it
            return;
        }
        const float hiAt = along(hi);
        const float f = (av - loAt) / (hiAt - loAt);
        w[hi] += f;
        if (lo != kNone) w[lo] += 1 - f;
    };
    if (l.xParam >= 0) axis(true, x);
    if (l.yParam >= 0) axis(false, y);
    float side = 0;
    for (size_t i = 0; i < w.size(); ++i)
        if (i != middle) side += w[i];
    if (side > 1) {
        for (float& v : w) v /= side;
        w[middle] = 0;
    } else {
        w[middle] = 1 - side;
    }
}

// Unchanged to the bit, as the transform compares a pose it is given.
template <class T>
bool sameBits(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    uint32_t x[sizeof(T) / sizeof(uint32_t)], y[sizeof(T) / sizeof(uint32_t)];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    for (size_t i = 0; i < sizeof x / sizeof x[0]; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// A bone's world position as Transform::position() works it out, to the bit (the same steps up
// the chain of parents) in one loop over them: the IK pass reads a handful of bones deep under
// the bike, each after the frame moved it.
Vec3 worldPosition(const Transform& t) {
    Vec3 p = t.localPosition();
    for (const SceneObject* o = t.parent(); o; o = o->transform().parent()) {
        const Transform& a = o->transform();
        p = a.localRotation() * (p * a.localScale()) + a.localPosition();
    }
    return p;
}

// An arm's bones from the shoulder down: the upper bone as worldPosition() finds it, each bone
// below it from the one above (one step each instead of a walk up every parent). A child's world
// rotation is worked out as rotation() does, so it has the same bits without asking its parent.
void readChain(Transform* const t[3], BoneChain& chain) {
    chain.position[0] = worldPosition(*t[0]);
    chain.rotation[0] = t[0]->rotation();
    Vec3 scale = t[0]->lossyScale();
    for (int i = 1; i < 3; ++i) {
        if (t[i]->parent() != &t[i - 1]->owner()) {
            chain.position[i] = worldPosition(*t[i]);
            chain.rotation[i] = t[i]->rotation();
            continue;
        }
        chain.position[i] = chain.position[i - 1] + chain.rotation[i - 1] * (t[i]->localPosition() * scale);
        scale *= t[i]->localScale();
        chain.rotation[i] = glm::normalize(chain.rotation[i - 1] * t[i]->localRotation());
    }
}

float clipTime(const AnimationClip& c, double t) {
    if (c.loop) return static_cast<float>(std::fmod(t, static_cast<double>(c.length)));
    return static_cast<float>(std::min(t, static_cast<double>(c.length)));
}

}  // namespace

// The layer's pose: the weighted sum of its points' clips, bones without a track taking the
// bind pose. Quaternions are summed on one hemisphere and normalised (a weighted average that is
// exact for two poses and close for nearby ones).
void Animator::sampleLayer(size_t li, const std::vector<size_t>& bones) {
    const AnimatorLayer& l = data_->layers[li];
    LayerState& s = layers_[li];
    s.x = l.xParam >= 0 ? params_[static_cast<size_t>(l.xParam)] : 0.0f;
    s.y = l.yParam >= 0 ? params_[static_cast<size_t>(l.yParam)] : 0.0f;
    crossWeights(l, s.x, s.y, pointWeights_);
    const size_t points = l.points.size();
    for (size_t p = 0; p < points; ++p)
        pointTimes_[p] = clipTime(data_->clips[static_cast<size_t>(l.points[p].clip)], time_);
    for (size_t b : bones) {
        Quat sum(0, 0, 0, 0);
        Vec3 pos(0);
        for (size_t p = 0; p < points; ++p) {
            const float w = pointWeights_[p];
            if (w <= 0) continue;
            const AnimationClip& clip = data_->clips[static_cast<size_t>(l.points[p].clip)];
            const int ti = clip.trackOfBone[b];
            Quat q = bindRotation_[b];
            Vec3 v = bindPosition_[b];
            if (ti >= 0) {
                const BoneTrack& track = clip.tracks[static_cast<size_t>(ti)];
                sampleRotation(track, pointTimes_[p], q);
                samplePosition(track, pointTimes_[p], v);
            }
            if (glm::dot(sum, q) < 0) q = -q;
            sum += w * q;
            pos += w * v;
        }
        const float len = glm::length(sum);
        s.rotation[b] = len > 1e-6f ? sum / len : bindRotation_[b];
        s.position[b] = pos;
    }
    s.sampled = true;
}

// The base layer's pose, then each later layer at its weight over it.
void Animator::composeBone(size_t b) {
    for (size_t li = 0; li < layers_.size(); ++li) {
        const LayerState& s = layers_[li];
        if (s.weight <= 0 || (!data_->layers[li].mask.empty() && !data_->layers[li].mask[b])) continue;
        if (li == 0 || s.weight >= 1) {
            poseRotation_[b] = s.rotation[b];
            posePosition_[b] = s.position[b];
        } else {
            poseRotation_[b] = glm::slerp(poseRotation_[b], s.rotation[b], s.weight);
            posePosition_[b] = glm::mix(posePosition_[b], s.position[b], s.weight);
        }
    }
}

// The pose onto the bones. A bone whose pose did not change and that nothing moved since it was
// written keeps its transform untouched (writing it again would change nothing).
void Animator::writeBones() {
    const size_t n = bones_.size();
    for (size_t b = 0; b < n; ++b) {
        SceneObject* o = bones_[b].get();
        if (!o) continue;
        Transform& t = o->transform();
        if (!dirty_[b] && written_[b] && sameBits(t.localRotation(), writtenRotation_[b]) &&
            sameBits(t.localPosition(), writtenPosition_[b]))
            continue;
        t.setLocalPose(posePosition_[b], poseRotation_[b]);
        writtenRotation_[b] = t.localRotation();
        writtenPosition_[b] = t.localPosition();
        written_[b] = 1;
    }
}

void Animator::evaluate(float dt) {
    if (!data_) return;
    if (!bound_) bind();
    if (std::isfinite(dt) && std::isfinite(speed)) time_ += static_cast<double>(dt) * speed;
    const size_t n = bones_.size();
    for (size_t b = 0; b < n; ++b) dirty_[b] = feedback_[b];
    for (size_t li = 0; li < layers_.size(); ++li) {
        const AnimatorLayer& l = data_->layers[li];
        LayerState& s = layers_[li];
        const float w = li == 0 ? 1.0f : weights_[li];
        const bool reweighted = !sameBits(w, s.weight);
        s.weight = w;
        // Moved parameters change the whole layer; with the same ones only keys over time do.
        const std::vector<size_t>* changed = reweighted ? &s.bones : nullptr;
        if (w > 0) {
            const float x = l.xParam >= 0 ? params_[static_cast<size_t>(l.xParam)] : 0.0f;
            const float y = l.yParam >= 0 ? params_[static_cast<size_t>(l.yParam)] : 0.0f;
            if (!s.sampled || !sameBits(x, s.x) || !sameBits(y, s.y)) {
                sampleLayer(li, s.bones);
                changed = &s.bones;
            } else if (!s.keyed.empty()) {
                sampleLayer(li, s.keyed);
                if (!changed) changed = &s.keyed;
            }
        }
        if (changed)
            for (size_t b : *changed) dirty_[b] = 1;
    }
    for (size_t b = 0; b < n; ++b)
        if (dirty_[b]) composeBone(b);
    writeBones();
}

void Animator::runIkPasses() {
    if (!data_ || !bound_) return;
    for (size_t li = 0; li < data_->layers.size(); ++li) {
        if (!data_->layers[li].ikPass) continue;
        goals_[0] = goals_[1] = Goal{};
        lookAtWeight_ = 0;
        object().forEachComponent([&](Component& c) {
            if (c.isLive() && c.started()) c.onIk(static_cast<int>(li));
        });
        applyIk();
    }
}

// A goal beyond the straight arm is met as a person would, by bringing the shoulder forward:
// the upper arm's parent (the collarbone) turns towards the goal, at most 30°, just enough.
bool Animator::reachWithShoulder(Transform& upper, const BoneChain& chain, const Vec3& goal) {
    SceneObject* clavicle = upper.parent();
    if (!clavicle || clavicle == &object()) return false;
    const float reach = 0.995f * (glm::distance(chain.position[0], chain.position[1]) +
                                  glm::distance(chain.position[1], chain.position[2]));
    if (glm::distance(chain.position[0], goal) <= reach) return false;
    Transform& c = clavicle->transform();
    const Vec3 pivot = c.position();
    const Vec3 from = chain.position[0] - pivot, to = goal - pivot;
    const Vec3 axis = glm::cross(from, to);
    if (glm::length(axis) < 1e-8f) return false;
    const Vec3 n = glm::normalize(axis);
    const float most = std::min(glm::radians(30.0f),
                                std::acos(std::clamp(glm::dot(glm::normalize(from), glm::normalize(to)), -1.0f, 1.0f)));
    float angle = most;
    for (int i = 1; i <= 8; ++i) {  // the smallest of eight steps that is enough
        const float a = most * static_cast<float>(i) / 8;
        if (glm::distance(pivot + glm::angleAxis(a, n) * from, goal) <= reach) {
            angle = a;
            break;
        }
    }
    c.setRotation(glm::normalize(glm::angleAxis(angle, n) * c.rotation()));
    return true;
}

void Animator::applyIk() {
    const IkRig& rig = data_->ik;
    // The head first: the arms hang from the chest, which the look-at leaves alone.
    if (lookAtWeight_ > 0 && rig.head >= 0)
        if (SceneObject* head = bones_[static_cast<size_t>(rig.head)].get()) {
            Transform& t = head->transform();
            const Quat now = t.rotation();
            // At most 60° either way, as a neck would.
            Quat aim = aimRotation(now, now * kForward, worldPosition(t), lookAt_);
            const float angle = glm::angle(aim * glm::inverse(now));
            const float limit = glm::radians(60.0f);
            float w = lookAtWeight_;
            if (angle > limit) w *= limit / angle;
            t.setRotation(glm::slerp(now, aim, w));
        }
    const int* chains[2] = {rig.leftHand, rig.rightHand};
    for (int g = 0; g < 2; ++g) {
        const Goal& goal = goals_[g];
        if (chains[g][0] < 0 || (goal.positionWeight <= 0 && goal.rotationWeight <= 0)) continue;
        Transform* t[3];
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            SceneObject* o = bones_[static_cast<size_t>(chains[g][i])].get();
            ok = ok && o;
            t[i] = o ? &o->transform() : nullptr;
        }
        if (!ok) continue;
        BoneChain chain;
        readChain(t, chain);
        const Vec3 target = glm::mix(chain.position[2], goal.position, goal.positionWeight);
        if (goal.positionWeight > 0 && reachWithShoulder(*t[0], chain, target)) readChain(t, chain);
        if (goal.positionWeight > 0) {
            solveTwoBone(chain, target);
            t[0]->setRotation(chain.rotation[0]);
            t[1]->setRotation(chain.rotation[1]);
        }
        t[2]->setRotation(glm::slerp(chain.rotation[2], goal.rotation, goal.rotationWeight));
    }
}

}  // namespace engine
