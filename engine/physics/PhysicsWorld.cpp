#include "engine/physics/PhysicsWorld.h"

namespace engine {

PhysicsWorld::PhysicsWorld(Runtime& runtime) : runtime_(runtime) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::step(float) { (void)runtime_; }

} // namespace engine
