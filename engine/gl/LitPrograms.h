#pragma once
// The lit program's variants, compiled on first use: each leaves out what an item does not
// need, since on a software rasteriser every instruction is paid for per pixel.
#include "engine/gl/GlProgram.h"
#include "engine/render/RenderQuality.h"

#include <array>
#include <memory>

namespace engine {

// Feature bits of a variant.
constexpr unsigned kLitShadowed = 1;  // receives the shadow caster's shadow
constexpr unsigned kLitTextured = 2;  // samples a texture
constexpr unsigned kLitCutout =
    4;  // discards transparent pixels (blended, or pictures on meshes); the others keep early depth tests

// One compiled variant and where its uniforms are.
struct LitProgram {
    std::unique_ptr<GlProgram> program;
    int model = -1, normalMatrix = -1, viewProjection = -1, shadowMatrix = -1, shadowTexel = -1,
        shadowNormalOffset = -1, color = -1, cameraPosition = -1, ambientSky = -1, ambientGround = -1, fogColor = -1,
        fogRange = -1, lightCount = -1, lightDirection = -1, lightColor = -1, twoSided = -1, uvScale = -1,
        uvPerMetre = -1;
    long long cameraPass = -1;  // the camera pass its per-camera uniforms were set for
};

class LitPrograms {
public:
    explicit LitPrograms(const QualityProfile& profile) : profile_(profile) {}
    LitProgram& get(unsigned features);

private:
    QualityProfile profile_;
    std::array<LitProgram, 8> lit_;  // by feature bits
};

}  // namespace engine
