#include "GameTypes.h"

#include "engine/core/Registry.h"

void registerGameTypes(engine::Registry& registry) { (void)registry; }
