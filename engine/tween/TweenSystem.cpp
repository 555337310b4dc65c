/*
 * Turns argument maps into tweens and moves scene objects along them, measured against the
 * runtime's clock. start() parses the arguments and appends to tweens_, but reads nothing from the
 * object; update() takes the start value once the delay is over, writes an eased value each frame
 * and lands on the target. Tweens that end or are stopped are only marked dead, and update() alone
 * erases them. Completion calls run last, from copies in finished_, so they can add to or stop
 * tweens in tweens_ freely.
 */
#include "engine/tween/TweenSystem.h"

#include "engine/core/Runtime.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <array>
#include <utility>

namespace engine {

namespace {

using tweeny::easing;

// Running E from 0 to 1 makes its result the eased fraction itself. The lambda captures nothing,
// so it converts to the plain function pointer that Ease is and can sit in a constexpr table.
template <class E>
constexpr TweenSystem::Ease curve() {
    return [](float p) { return E::run(p, 0.0f, 1.0f); };
}

struct NamedEase {
    std::string_view name;
    TweenSystem::Ease fn;
};

constexpr std::array kEases = {
    NamedEase{"linear", curve<easing::linearEasing>()},
    NamedEase{"easeInQuad", curve<easing::quadraticInEasing>()},
    NamedEase{"easeOutQuad", curve<easing::quadraticOutEasing>()},
    NamedEase{"easeInOutQuad", curve<easing::quadraticInOutEasing>()},
    NamedEase{"easeInCubic", curve<easing::cubicInEasing>()},
    NamedEase{"easeOutCubic", curve<easing::cubicOutEasing>()},
    NamedEase{"easeInOutCubic", curve<easing::cubicInOutEasing>()},
    NamedEase{"easeInQuart", curve<easing::quarticInEasing>()},
    NamedEase{"easeOutQuart", curve<easing::quarticOutEasing>()},
    NamedEase{"easeInOutQuart", curve<easing::quarticInOutEasing>()},
    NamedEase{"easeInQuint", curve<easing::quinticInEasing>()},
    NamedEase{"easeOutQuint", curve<easing::quinticOutEasing>()},
    NamedEase{"easeInOutQuint", curve<easing::quinticInOutEasing>()},
    NamedEase{"easeInSine", curve<easing::sinusoidalInEasing>()},
    NamedEase{"easeOutSine", curve<easing::sinusoidalOutEasing>()},
    NamedEase{"easeInOutSine", curve<easing::sinusoidalInOutEasing>()},
    NamedEase{"easeInExpo", curve<easing::exponentialInEasing>()},
    NamedEase{"easeOutExpo", curve<easing::exponentialOutEasing>()},
    NamedEase{"easeInOutExpo", curve<easing::exponentialInOutEasing>()},
    NamedEase{"easeInCirc", curve<easing::circularInEasing>()},
    NamedEase{"easeOutCirc", curve<easing::circularOutEasing>()},
    NamedEase{"easeInOutCirc", curve<easing::circularInOutEasing>()},
    NamedEase{"easeInBounce", curve<easing::bounceInEasing>()},
    NamedEase{"easeOutBounce", curve<easing::bounceOutEasing>()},
    NamedEase{"easeInOutBounce", curve<easing::bounceInOutEasing>()},
    NamedEase{"easeInBack", curve<easing::backInEasing>()},
    NamedEase{"easeOutBack", curve<easing::backOutEasing>()},
    NamedEase{"easeInOutBack", curve<easing::backInOutEasing>()},
    NamedEase{"easeInElastic", curve<easing::elasticInEasing>()},
    NamedEase{"easeOutElastic", curve<easing::elasticOutEasing>()},
    NamedEase{"easeInOutElastic", curve<easing::elasticInOutEasing>()},
};

// Accepts float and int only: a bool is a separate alternative of the variant and is refused, not
// read as 0 or 1. On false, out is left untouched.
bool number(const TweenValue& v, float& out) {
    if (auto* f = std::get_if<float>(&v)) return out = *f, true;
    if (auto* i = std::get_if<int>(&v)) return out = static_cast<float>(*i), true;
    return false;
}

}  // namespace

TweenSystem::TweenSystem(Runtime& runtime) : runtime_(runtime) {}
TweenSystem::~TweenSystem() = default;

// Matches the name exactly, case included. start() relies on null for an unknown name to keep its
// default curve.
TweenSystem::Ease TweenSystem::ease(std::string_view name) {
    for (const NamedEase& e : kEases)
        if (e.name == name) return e.fn;
    return nullptr;
}

// A bad or unknown argument is logged and skipped while the others still apply. Only a call that
// ends up with no target axis makes no tween.
void TweenSystem::start(Kind kind, SceneObject& object, const TweenArgs& args) {
    const std::string fn = kind == Kind::Move ? "moveTo" : "scaleTo";
    const char* targetKey = kind == Kind::Move ? "position" : "scale";
    Log& log = runtime_.log();
    auto bad = [&](const std::string& key, const char* what) {
        log.error(fn + " of " + object.path() + ": \"" + key + "\" takes " + what);
    };

    Tween t;
    t.kind = kind;
    t.object = Ref<SceneObject>(&object);
    t.madeAt = runtime_.time().time;
    t.ease = ease("easeOutExpo");
    // The map is ordered, so "x" / "y" / "z" come after "position" / "scale" and refine it.
    for (const auto& [key, value] : args) {
        // All three axes are marked here, then single ones may be overwritten: position (1, 2, 3)
        // with x = 5 gives the target (5, 2, 3).
        if (key == targetKey) {
            if (auto* v = std::get_if<Vec3>(&value)) {
                t.target = *v;
                t.axes[0] = t.axes[1] = t.axes[2] = true;
            } else {
                bad(key, "a Vec3");
            }
        } else if (key == "x" || key == "y" || key == "z") {
            // The letters are consecutive, so "x", "y" and "z" give 0, 1 and 2. The axis counts as
            // given only if the value was a number.
            const int axis = key[0] - 'x';
            if (number(value, t.target[axis]))
                t.axes[axis] = true;
            else
                bad(key, "a number");
        } else if (key == "time" || key == "delay") {
            float s = 0;
            // Zero passes: a zero time makes update() write the target on the first frame after
            // the delay.
            if (!number(value, s) || s < 0) {
                bad(key, "seconds (a number, not negative)");
                continue;
            }
            (key == "time" ? t.duration : t.delay) = s;
        } else if (key == "islocal") {
            if (auto* b = std::get_if<bool>(&value))
                t.local = *b;
            else
                bad(key, "true or false");
        } else if (key == "easetype") {
            const auto* name = std::get_if<std::string>(&value);
            Ease e = name ? ease(*name) : nullptr;
            if (e)
                t.ease = e;
            else
                bad(key, "an ease name such as \"linear\" or \"easeOutBack\"");
        } else if (key == "oncomplete") {
            if (auto* s = std::get_if<std::string>(&value))
                t.onComplete = *s;
            else
                bad(key, "a method name");
        } else if (key == "oncompletetarget") {
            // A null pointer is refused too, so hasCompleteTarget is set only for a real object.
            // If that object is destroyed later, complete() can tell this from no target having
            // been given.
            if (auto* o = std::get_if<SceneObject*>(&value); o && *o) {
                t.completeTarget = Ref<SceneObject>(*o);
                t.hasCompleteTarget = true;
            } else {
                bad(key, "a scene object");
            }
        } else if (key == "oncompleteparams") {
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, Vec3>)
                        bad(key, "an int, float, string, bool or scene object");
                    else
                        t.completeArg = v;
                },
                value);
        } else {
            log.error(fn + " of " + object.path() + ": unknown argument \"" + key + "\"");
        }
    }
    if (!t.axes[0] && !t.axes[1] && !t.axes[2]) {
        log.error(fn + " of " + object.path() + ": no target (\"" + targetKey + "\" or \"x\" / \"y\" / \"z\")");
        return;
    }
    tweens_.push_back(std::move(t));
}

// Covers waiting tweens as well as running ones. Entries are marked and not erased, so positions
// in tweens_ stay valid; update() skips them before any write or completion.
void TweenSystem::stop(SceneObject& object) {
    for (Tween& t : tweens_)
        if (t.object.get() == &object) t.dead = true;
}

// Dead entries stay in the list until the next update() erases them, so they have to be left out
// here.
int TweenSystem::count(const SceneObject& object) const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(),
                                          [&](const Tween& t) { return !t.dead && t.object.get() == &object; }));
}

// Must choose the same space as write(), or from and the values written would be in different
// coordinates. Scale ignores the local flag.
Vec3 TweenSystem::read(const Tween& t, SceneObject& o) const {
    const Transform& tr = o.transform();
    if (t.kind == Kind::Scale) return tr.localScale();
    return t.local ? tr.localPosition() : tr.position();
}

void TweenSystem::write(const Tween& t, SceneObject& o, const Vec3& v) const {
    Transform& tr = o.transform();
    if (t.kind == Kind::Scale)
        tr.setLocalScale(v);
    else if (t.local)
        tr.setLocalPosition(v);
    else
        tr.setPosition(v);
}

// The parameter is unused: progress comes from the clock's distance to madeAt, so no error builds
// up per tween. The list is walked by index, and nothing is erased until the walk is over.
void TweenSystem::update(float) {
    if (tweens_.empty()) return;
    const double now = runtime_.time().time;
    std::vector<Tween>& finished = finished_;
    finished.clear();
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        if (t.dead) continue;
        SceneObject* o = t.object.get();
        if (!o || o->destroyQueued()) {
            t.dead = true;
            continue;
        }
        const double elapsed = now - t.madeAt;
        if (!t.started) {
            // The tolerance keeps rounding from costing a frame: with a delay of 0.5, an elapsed
            // time of 0.4999995 already starts the tween.
            if (elapsed + 1e-6 < t.delay) continue;  // the clock is floats summed into a double
            t.started = true;
            t.from = read(t, *o);
            // An axis that was not given runs from its start value to the same value. It is still
            // written every frame, so other changes to that axis are overwritten while the tween
            // runs.
            for (int a = 0; a < 3; ++a) t.to[a] = t.axes[a] ? t.target[a] : t.from[a];
            // Only started tweens are replaced; waiting ones survive to take over later. An
            // earlier entry that ended in this same pass has already landed and queued its
            // completion, so the new tween starts from its end value.
            for (size_t j = 0; j < tweens_.size(); ++j)
                if (j != i && tweens_[j].started && tweens_[j].kind == t.kind && tweens_[j].object.get() == o)
                    tweens_[j].dead = true;
        }
        // Counted from the end of the delay, not from the frame that noticed it: with delay 0.5
        // and time 1, a first frame at 0.6 is already at fraction 0.1.
        const double run = elapsed - t.delay;
        // The last frame lands on the target exactly, whatever the curve gives at 1.
        if (t.duration <= 0 || run >= t.duration - 1e-6) {
            write(t, *o, t.to);
            t.dead = true;
            // Stored as a copy, because the entry itself is erased before the completions run.
            if (!t.onComplete.empty()) finished.push_back(t);
            continue;
        }
        // Back and elastic curves leave the 0..1 range on the way, so the value can pass the
        // target: from 10 to 20, a fraction of 1.1 writes 21.
        const float e = t.ease(static_cast<float>(run / t.duration));
        write(t, *o, t.from + (t.to - t.from) * e);
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
    // After the list is settled: a completion may start the next tween.
    for (const Tween& t : finished) complete(t);
    finished.clear();
}

// Checks the target again because an earlier completion in the same frame may have queued its
// destruction. It returns straight after the call, so the component list is not walked further
// once the called method may have changed it.
void TweenSystem::complete(const Tween& t) {
    SceneObject* target = t.hasCompleteTarget ? t.completeTarget.get() : t.object.get();
    if (!target || target->destroyQueued()) return;
    for (const auto& c : target->components()) {
        const TypeInfo* info = runtime_.registry().find(*c);
        if (info && info->method(t.onComplete)) {
            runtime_.call(*c, t.onComplete, t.completeArg);
            return;
        }
    }
    runtime_.log().error("tween of " + (t.object ? t.object->path() : std::string("?")) + ": no component of " +
                         target->path() + " has a method " + t.onComplete);
}

// The delta passed only fills the parameter; update() reads the clock itself.
void TweenSystem::afterDelayedCalls(Runtime& rt) { update(rt.time().frameDeltaTime); }

}  // namespace engine
