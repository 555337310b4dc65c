/*
 * Binds the sky, light and fog settings to their field names and rejects values that cannot be
 * drawn with.
 */
#include "engine/render/RenderSettings.h"

namespace engine {

void RenderSettings::reflect(TypeBuilder<RenderSettings>& t) {
    t.field("skyColor", &RenderSettings::skyColor)
        .field("ambientColor", &RenderSettings::ambientColor)
        .field("groundAmbient", &RenderSettings::groundAmbient)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fog", &RenderSettings::fog)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd)
        .field("clouds", &RenderSettings::clouds)
        .field("cloudScale", &RenderSettings::cloudScale);
}

std::string RenderSettings::validate() const {
    // Written as a negated comparison so that NaN fails as well. Equal distances fail too, and
    // with fog off neither is checked.
    if (fog && !(fogEnd > fogStart)) return "fogEnd: expected more than fogStart";
    if (!(cloudScale > 0)) return "cloudScale: expected a positive number";
    return {};
}

}  // namespace engine
