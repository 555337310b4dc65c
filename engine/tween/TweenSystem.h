#pragma once
// Runs the move and scale tweens of scene objects on scaled time.
namespace engine {

class Runtime;

class TweenSystem {
public:
    explicit TweenSystem(Runtime& runtime);
    ~TweenSystem();
    void update(float dt);

private:
    Runtime& runtime_;
};

} // namespace engine
