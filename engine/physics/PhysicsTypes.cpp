#include "engine/core/Registry.h"

namespace engine {

// Registers the component types of this module.
void registerPhysicsTypes(Registry& registry) { (void)registry; }

} // namespace engine
