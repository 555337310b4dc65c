#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"
#include "engine/math/Angles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Unchanged to the bit (+0 and −0 differ, so a set of −0 is not lost).
template <class T>
bool sameBits(const T& a, const T& b) {
    // Comparing raw bytes suits types made only of floats, with no padding. A NaN with the same
    // bits also counts as unchanged, which == would not give.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

void TransformWatch::takeChanged(std::vector<Transform*>& out) {
    out.clear();
    // The swap hands the caller's emptied buffer to the watch for its next list. The loop then
    // closes the gaps in place: A, null, B becomes A, B.
    out.swap(changed_);
    size_t n = 0;
    for (Transform* t : out)
        if (t) {
            // Clearing the flag lets the next change list the transform again, and stops a later
            // unlist from writing to an index of a list it has left.
            t->listed_ = false;
            out[n++] = t;
        }
    out.resize(n);
}

void TransformWatch::note() {
    noted = true;
    changedNodes->push_back(node);
}

// Nulls this transform's entry in the watch, so takeChanged never hands out a pointer to a
// destroyed transform.
Transform::~Transform() { unlistFromWatch(); }

void Transform::setWatch(std::shared_ptr<TransformWatch> watch) {
    if (watch == watch_) return;
    unlistFromWatch();
    watch_ = std::move(watch);
    noteRead();  // a watched subtree is walked at every change
    listInWatch();
}

void Transform::listInWatch() {
    if (!watch_ || listed_) return;
    listed_ = true;
    listedAt_ = static_cast<uint32_t>(watch_->changed_.size());
    watch_->changed_.push_back(this);
}

void Transform::unlistFromWatch() {
    if (!listed_) return;
    listed_ = false;
    // The entry is nulled rather than erased, because erasing would shift the entries behind it
    // and make their listedAt_ wrong.
    watch_->changed_[listedAt_] = nullptr;
}

Vec3 Transform::localEulerAngles() const { return engine::eulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const Vec3& deg) {
    const Quat q = euler(deg);  // kept as built, not normalised again
    if (sameBits(q, localRotation_)) return;
    localRotation_ = q;
    touchTurn();
}

void Transform::setLocalPosition(const Vec3& p) {
    if (sameBits(p, localPosition_)) return;
    localPosition_ = p;
    touch();
}

void Transform::setLocalRotation(const Quat& q) {
    const Quat n = glm::normalize(q);
    if (sameBits(n, localRotation_)) return;
    localRotation_ = n;
    touchTurn();
}

void Transform::setLocalPose(const Vec3& p, const Quat& q) {
    const Quat n = glm::normalize(q);
    if (sameBits(n, localRotation_) && sameBits(p, localPosition_)) return;
    localRotation_ = n;
    localPosition_ = p;
    touch();
}

void Transform::setLocalScale(const Vec3& s) {
    if (sameBits(s, localScale_)) return;
    localScale_ = s;
    touch();
}

void Transform::touch() {
    ++placeStamp_;
    changed(true);
}

void Transform::touchTurn() {
    changed(watchTurns_);
    // Its place stamp held: the next change above walks it again to move that.
    unread_ = true;
    markRead();
}

void Transform::changed(bool tellWatch) {
    ++stamp_;
    if (watch_ && tellWatch) tellWatchOfChange();
    bool unread = !watch_;
    for (SceneObject* ch : children_) {
        Transform& c = ch->transform();
        if (c.unread_) {
#ifdef WHEELIE_CHECK_CACHES
            c.checkUnread();
#endif
        } else {
            c.touch();
            unread = unread && c.unread_;
        }
    }
    unread_ = unread;
}

void Transform::markRead() const {
    for (const Transform* t = this; t && t->unread_; t = t->parent_ ? &t->parent_->transform() : nullptr)
        t->unread_ = false;
}

#ifdef WHEELIE_CHECK_CACHES
// A subtree left unwalked: the plain walk would only have moved stamps nobody has read since
// they last moved, and told no watch.
void Transform::checkUnread() const {
    if (!unread_ || watch_) {
        std::fprintf(stderr, "transform: \"%s\" skipped by a change above while read or watched\n",
                     owner_->name.c_str());
        std::abort();
    }
    for (SceneObject* ch : children_) ch->transform().checkUnread();
}
#endif

// Out of the walk over a subtree (most transforms have no watch), which stays small to inline.
[[gnu::noinline]] void Transform::tellWatchOfChange() {
    watch_->count();
    listInWatch();
}

Mat4 Transform::localToWorld() const {
    // Read from the right: a point is scaled, then rotated, then moved, the same order
    // transformPoint uses.
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->transform().localToWorld() * local : local;
}

Vec3 Transform::position() const {
    noteRead();
    if (!parent_) return localPosition_;
    if (positionAt_ != stamp_) {
        position_ = parent_->transform().transformPoint(localPosition_);
        positionAt_ = stamp_;
    }
    return position_;
}

Quat Transform::rotation() const {
    noteRead();
    if (!parent_) return localRotation_;
    if (rotationAt_ != stamp_) {
        rotation_ = glm::normalize(parent_->transform().rotation() * localRotation_);
        rotationAt_ = stamp_;
    }
    return rotation_;
}

Vec3 Transform::eulerAngles() const { return engine::eulerAngles(rotation()); }

Vec3 Transform::lossyScale() const {
    noteRead();
    if (!parent_) return localScale_;
    if (scaleAt_ != stamp_) {
        lossyScale_ = parent_->transform().lossyScale() * localScale_;
        scaleAt_ = stamp_;
    }
    return lossyScale_;
}

void Transform::setPosition(const Vec3& world) {
    setLocalPosition(parent_ ? parent_->transform().inverseTransformPoint(world) : world);
}

void Transform::setRotation(const Quat& world) {
    // Normalised once, as setLocalRotation would do again (normalising twice can move a bit).
    const Quat local =
        parent_ ? glm::normalize(glm::inverse(parent_->transform().rotation()) * world) : glm::normalize(world);
    if (sameBits(local, localRotation_)) return;
    localRotation_ = local;
    touchTurn();
}

void Transform::setEulerAngles(const Vec3& deg) { setRotation(euler(deg)); }

void Transform::setPose(const Vec3& worldPosition, const Quat& worldRotation) {
    // Both values are brought into the parent's space before either is stored, so one touch covers
    // the whole change.
    const Vec3 position = parent_ ? parent_->transform().inverseTransformPoint(worldPosition) : worldPosition;
    const Quat rotation = parent_ ? glm::normalize(glm::inverse(parent_->transform().rotation()) * worldRotation)
                                  : glm::normalize(worldRotation);
    if (sameBits(position, localPosition_) && sameBits(rotation, localRotation_)) return;
    localPosition_ = position;
    localRotation_ = rotation;
    touch();
}

Vec3 Transform::forward() const { return rotation() * kForward; }
Vec3 Transform::up() const { return rotation() * kUp; }
Vec3 Transform::right() const { return rotation() * kRight; }

// Up the chain of parents in one loop (bones and wheels sit deep under the bike), each step as
// this transform's own: into its parent's space, then the parent's, and so on.
Vec3 Transform::transformPoint(const Vec3& local) const {
    Vec3 p = local;
    for (const Transform* t = this; t; t = t->parent_ ? &t->parent_->transform() : nullptr)
        p = t->localRotation_ * (p * t->localScale_) + t->localPosition_;
    return p;
}

// From the root down to this transform, each step undoing one transform's own; the chain is
// listed first so there is no call per ancestor (a deeper one than the list holds recurses).
Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    constexpr int kSteps = 32;
    const Transform* chain[kSteps];
    int n = 0;
    const Transform* t = this;
    for (; t && n < kSteps; t = t->parent_ ? &t->parent_->transform() : nullptr) chain[n++] = t;
    // With 40 transforms in the chain, the list holds the nearest 32 and t is the 33rd, which
    // first brings the point into its own space by recursion.
    Vec3 p = t ? t->inverseTransformPoint(world) : world;
    // An axis scaled to zero has no inverse; it yields 0 instead of an infinity or NaN.
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    while (n > 0) {
        const Transform& s = *chain[--n];
        const Vec3 unrotated = glm::inverse(s.localRotation_) * (p - s.localPosition_);
        p = {safeDiv(unrotated.x, s.localScale_.x), safeDiv(unrotated.y, s.localScale_.y),
             safeDiv(unrotated.z, s.localScale_.z)};
    }
    return p;
}

Vec3 Transform::transformDirection(const Vec3& local) const { return rotation() * local; }

// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void Transform::rotateSelf(const Vec3& deg) { setLocalRotation(localRotation_ * euler(deg)); }

void Transform::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->transform().parent_)
        if (p == owner_) return;  // would make a cycle
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const bool wasActive = owner_->activeInHierarchy();
    if (parent_) parent_->transform().detachChild(owner_);
    parent_ = parent;
    if (parent_) parent_->transform().children_.push_back(owner_);
    touch();
    // Its new ancestors may have been left unread with a subtree that is not.
    if (parent_) parent_->transform().markRead();
    if (keepWorldPose) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
    const bool nowActive = owner_->activeInHierarchy();
    if (wasActive != nowActive) owner_->propagateActivation(nowActive);
}

void Transform::detachChild(SceneObject* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

SceneObject* Transform::find(std::string_view path) const {
    const SceneObject* at = owner_;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        // Without a slash this takes the whole rest. "Hips/Spine" gives "Hips", then "Spine"; an
        // empty path returns the owner itself. The first child that matches is followed, with no
        // return to a later sibling of the same name.
        const std::string_view part = path.substr(0, slash);
        SceneObject* next = nullptr;
        for (SceneObject* ch : at->transform().children_)
            if (ch->name == part && !ch->destroyQueued()) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(at);
}

bool Transform::isChildOf(const SceneObject& ancestor) const {
    for (SceneObject* p = parent_; p; p = p->transform().parent_)
        if (p == &ancestor) return true;
    return false;
}

}  // namespace engine
