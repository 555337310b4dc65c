#pragma once
// How much the renderer spends per pixel. A software rasteriser (Mesa's llvmpipe or softpipe, as
// on CI and headless screenshot machines) shades every pixel on the CPU, often on two cores, so
// there the automatic choice is the light profile: lighting worked out per vertex (shadows and
// fog stay per pixel), no multisampling, a 1024 shadow map read with one filtered tap, and the
// frame drawn straight into the window, with the 3D scene drawn at half the window's size and
// scaled up (the dials, buttons and text are drawn after it at full size, so they stay sharp);
// surface textures at most 256 texels a side, read from the nearest mip level, and scenery with
// a draw distance drawn to 60 % of it. A GPU gets the full profile: lighting per pixel, 4x
// multisampling, a 2048 map read with 9 taps.
// The environment variable WHEELIE_RENDER_QUALITY=auto|full|light overrides the choice for
// windowed runs (the game logs which profile it drew with).
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class RenderQuality { Automatic, Full, Light };

struct QualityProfile {
    RenderQuality quality = RenderQuality::Full;  // never Automatic once chosen
    int msaaSamples = 4;
    int shadowMapSize = 2048;      // texels
    int shadowTaps = 9;            // filtered shadow-map look-ups per pixel: 9, 4 or 1
    bool perPixelLighting = true;  // false: per vertex, which is exact on flat faces lit by directional lights
    bool drawIntoWindow = false;   // on software rasterisers only (FrameTarget.h)
    int maxTextureSize = 0;        // texels a side; larger textures are halved on upload until they fit (0: as made)
    float drawDistanceScale = 1;   // applied to the mesh renderers' draw distances
    bool blendMipLevels = true;    // trilinear filtering; false: the nearest mip level, bilinear (half the texel reads)
    float sceneScale = 1;          // size of the 3D pass against the window's, per side (0..1]
};

// True for GL_RENDERER strings of Mesa's CPU rasterisers.
bool isSoftwareRenderer(std::string_view glRenderer);
// The profile for `wanted` on the renderer named `glRenderer`.
QualityProfile qualityProfile(RenderQuality wanted, std::string_view glRenderer);
// "auto", "full" or "light"; nullopt for anything else.
std::optional<RenderQuality> parseRenderQuality(std::string_view text);
std::string describe(const QualityProfile& profile);

}  // namespace engine
