#include "engine/core/Registry.h"

namespace engine {

// Tweens live in the TweenSystem, not in components, so there is nothing to register.
void registerTweenTypes(Registry& registry) { (void)registry; }

} // namespace engine
