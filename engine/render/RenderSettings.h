#pragma once
// The look of the world: sky, ambient light and fog. Put one on any object of the scene; the
// first active one is used, the defaults below otherwise.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/render/Texture.h"

#include <string>

namespace engine {

struct RenderLook {
    Color skyColor{0.33f, 0.55f, 0.85f, 1};       // overhead; the sky fades to the fog colour at the horizon
    Color ambientColor{0.42f, 0.46f, 0.54f, 1};   // sky light on surfaces facing up
    Color groundAmbient{0.26f, 0.25f, 0.23f, 1};  // light bounced from the ground on surfaces facing down
    Color fogColor{0.78f, 0.85f, 0.92f, 1};
    bool fog = true;
    float fogStart = 60;       // m from the camera
    float fogEnd = 350;        // m; fully fogged from here
    std::string clouds;        // texture of a cloud layer over the sky (alpha: cover); empty: clear sky
    float cloudScale = 0.35f;  // repeats of it per unit of a view direction's sideways over upward part
};

class RenderSettings : public Component {
    WHEELIE_COMPONENT(RenderSettings)
public:
    static void reflect(TypeBuilder<RenderSettings>& t);
    std::string validate() const override;

    Color skyColor = RenderLook{}.skyColor;
    Color ambientColor = RenderLook{}.ambientColor;
    Color groundAmbient = RenderLook{}.groundAmbient;
    Color fogColor = RenderLook{}.fogColor;
    bool fog = RenderLook{}.fog;
    float fogStart = RenderLook{}.fogStart;  // m
    float fogEnd = RenderLook{}.fogEnd;      // m
    // A flat layer of clouds high above: each direction looks at the picture where it meets the
    // layer, so clouds shrink and thin out towards the horizon. Untextured: a clear sky.
    TextureRef clouds;
    float cloudScale = RenderLook{}.cloudScale;

    RenderLook look() const {
        return {skyColor, ambientColor, groundAmbient, fogColor, fog, fogStart, fogEnd, clouds.name, cloudScale};
    }
};

}  // namespace engine
