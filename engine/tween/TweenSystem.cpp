#include "engine/tween/TweenSystem.h"

namespace engine {

TweenSystem::TweenSystem(Runtime& runtime) : runtime_(runtime) {}
TweenSystem::~TweenSystem() = default;
void TweenSystem::update(float) { (void)runtime_; }

} // namespace engine
