/*
 * Puts together the shader text for a set of feature bits, compiles it once and keeps the program
 * with its uniform locations. Later requests for the same bits return the stored entry.
 */
#include "engine/gl/LitPrograms.h"

#include "engine/gl/ShaderSources.h"

#include <string>

namespace engine {

namespace {

// GLSL wants #version before anything else, so the defines follow it. Features 3 with 4 shadow
// taps gives SHADOWS, SHADOW_TAPS 4 and TEXTURED.
std::string litHeader(unsigned features, const QualityProfile& profile) {
    std::string s = "#version 330 core\n";
    if (!profile.perPixelLighting) s += "#define VERTEX_LIGHTING\n";
    if (features & kLitShadowed)
        s += "#define SHADOWS\n#define SHADOW_TAPS " + std::to_string(profile.shadowTaps) + "\n";
    if (features & kLitTextured) s += "#define TEXTURED\n";
    if (features & kLitCutout) s += "#define CUTOUT\n";
    return s;
}

}  // namespace

// `features` indexes an array of 8, so it must stay below 8. The reference stays good as long as
// this object lives.
LitProgram& LitPrograms::get(unsigned features) {
    LitProgram& lp = lit_[features];
    if (lp.program) return lp;
    const std::string header = litHeader(features, profile_) + glsl::kLighting;
    lp.program = std::make_unique<GlProgram>(header + glsl::kLitVertex, header + glsl::kLitFragment, "lit");
    GlProgram& p = *lp.program;
    // Needed for the sampler units below. A stored variant is returned without being bound, so
    // callers must bind it themselves.
    p.use();
    p.set("uTexture", 0);
    p.set("uShadowMap", 1);
    lp.model = p.uniform("uModel");
    lp.normalMatrix = p.uniform("uNormalMatrix");
    lp.viewProjection = p.uniform("uViewProjection");
    lp.shadowMatrix = p.uniform("uShadowMatrix");
    lp.shadowTexel = p.uniform("uShadowTexel");
    lp.shadowNormalOffset = p.uniform("uShadowNormalOffset");
    lp.color = p.uniform("uColor");
    lp.cameraPosition = p.uniform("uCameraPosition");
    lp.ambientSky = p.uniform("uAmbientSky");
    lp.ambientGround = p.uniform("uAmbientGround");
    lp.fogColor = p.uniform("uFogColor");
    lp.fogRange = p.uniform("uFogRange");
    lp.lightCount = p.uniform("uLightCount");
    lp.lightDirection = p.uniform("uLightDirection[0]");
    lp.lightColor = p.uniform("uLightColor[0]");
    lp.twoSided = p.uniform("uTwoSided");
    lp.uvScale = p.uniform("uUvScale");
    lp.uvPerMetre = p.uniform("uUvPerMetre");
    return lp;
}

}  // namespace engine
