#include "engine/render/RenderSettings.h"

namespace engine {

void RenderSettings::reflect(TypeBuilder<RenderSettings>& t) {
    t.field("skyColor", &RenderSettings::skyColor)
        .field("ambientColor", &RenderSettings::ambientColor)
        .field("groundAmbient", &RenderSettings::groundAmbient)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fog", &RenderSettings::fog)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd);
}

std::string RenderSettings::validate() const {
    if (fog && !(fogEnd > fogStart)) return "fogEnd: expected more than fogStart";
    return {};
}

} // namespace engine
