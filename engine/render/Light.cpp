/*
 * Registers the light's fields for scene files and derives its direction from the object's forward
 * axis.
 */
#include "engine/render/Light.h"

#include "engine/core/Transform.h"

namespace engine {

void Light::reflect(TypeBuilder<Light>& t) {
    t.field("color", &Light::color).field("intensity", &Light::intensity).field("shadows", &Light::shadows);
}

Vec3 Light::direction() const { return glm::normalize(transform().forward()); }

}  // namespace engine
