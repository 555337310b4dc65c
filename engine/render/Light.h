#pragma once
// A directional light shining along its object's +z. The first enabled light with shadows on
// casts the scene's shadows.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/math/Types.h"

namespace engine {

class Light : public Component {
    WHEELIE_COMPONENT(Light)
public:
    static void reflect(TypeBuilder<Light>& t);

    Color color = Color::white();
    float intensity = 1;  // multiplies the colour
    bool shadows = true;

    // The way the light travels, in world space (unit length).
    Vec3 direction() const;
};

}  // namespace engine
