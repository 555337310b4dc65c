#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"

namespace engine {

// Registers the component types of this module.
void registerAnimTypes(Registry& registry) { registry.add<Animator>(); }

}  // namespace engine
