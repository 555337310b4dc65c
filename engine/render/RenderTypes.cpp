#include "engine/render/RenderTypes.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"

namespace engine {

// Registers the component types of this module.
void registerRenderTypes(Registry& registry) {
    registry.add<Camera>();
    registry.add<MeshRenderer>();
    registry.add<Light>();
    registry.add<RenderSettings>();
}

}  // namespace engine
