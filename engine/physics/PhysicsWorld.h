#pragma once
// The physics world of the loaded scenes. The frame loop calls step() once per fixed step,
// right after every component's onPhysicsStep.
namespace engine {

class Runtime;

class PhysicsWorld {
public:
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld();
    // Wheel forces, one world step of `dt` seconds, then trigger events.
    void step(float dt);

private:
    Runtime& runtime_;
};

} // namespace engine
