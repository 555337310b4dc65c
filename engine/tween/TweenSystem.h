#pragma once
// Runs the move and scale tweens of scene objects on scaled time (the API is in Tween.h).
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/core/System.h"
#include "engine/math/Types.h"
#include "engine/tween/Tween.h"

#include <string>
#include <vector>

namespace engine {

class Runtime;
class SceneObject;

class TweenSystem : public System {
public:
    // Tweens advance by the scaled frame time after the delayed calls.
    void afterDelayedCalls(Runtime& rt) override;
    enum class Kind { Move, Scale };
    using Ease = float (*)(float);  // 0..1 -> eased fraction, 0 -> 0 and 1 -> 1

    explicit TweenSystem(Runtime& runtime);
    ~TweenSystem();
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // Step 5 of the frame. Progress is read from the runtime's scaled clock, so a tween made
    // during this frame's updates does not move yet.
    void update(float dt);

    void start(Kind kind, SceneObject& object, const TweenArgs& args);
    void stop(SceneObject& object);
    // Tweens of the object that are waiting or running.
    int count(const SceneObject& object) const;

    // The named curve, or null for an unknown name.
    static Ease ease(std::string_view name);

private:
    struct Tween {
        Kind kind = Kind::Move;
        Ref<SceneObject> object;
        bool local = false;
        double madeAt = 0;   // s of scaled time
        float delay = 0;     // s
        float duration = 1;  // s
        Ease ease = nullptr;
        Vec3 target{0, 0, 0};
        bool axes[3] = {false, false, false};  // which target axes were given
        bool started = false;
        bool dead = false;
        Vec3 from{0, 0, 0};
        Vec3 to{0, 0, 0};
        std::string onComplete;
        Ref<SceneObject> completeTarget;
        bool hasCompleteTarget = false;  // given, so a destroyed one drops the call
        MethodArg completeArg;
    };

    Vec3 read(const Tween& t, SceneObject& o) const;
    void write(const Tween& t, SceneObject& o, const Vec3& v) const;
    void complete(const Tween& t);

    Runtime& runtime_;
    std::vector<Tween> tweens_;
    std::vector<Tween> finished_;  // scratch of update(), kept so a frame allocates nothing
};

}  // namespace engine
