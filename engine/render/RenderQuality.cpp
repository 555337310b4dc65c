/*
 * Turns a wanted quality and the GL driver's name into the numbers the renderer works with, and
 * converts qualities from and to text. Automatic is settled first, from the driver's name, so a
 * finished profile holds only Full or Light.
 */
#include "engine/render/RenderQuality.h"

namespace engine {

bool isSoftwareRenderer(std::string_view glRenderer) {
    // A case-sensitive substring match, since driver strings carry more than the bare name.
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (glRenderer.find(name) != std::string_view::npos) return true;
    return false;
}

QualityProfile qualityProfile(RenderQuality wanted, std::string_view glRenderer) {
    if (wanted == RenderQuality::Automatic)
        wanted = isSoftwareRenderer(glRenderer) ? RenderQuality::Light : RenderQuality::Full;
    // The default member values of QualityProfile are the full profile. An explicit Full gets them
    // on a software rasteriser too.
    if (wanted == RenderQuality::Full) return {};
    // Light can also be asked for on a GPU. The driver is therefore tested again: there the scene
    // keeps scale 1 and is not drawn straight into the window.
    const bool software = isSoftwareRenderer(glRenderer);
    // On a CPU rasteriser the 3D pass's fragments are most of a frame: a quarter of them.
    return QualityProfile{RenderQuality::Light, 0, 1024, 1, false, software, 256, 0.6f, false, software ? 0.5f : 1.0f};
}

std::optional<RenderQuality> parseRenderQuality(std::string_view text) {
    if (text == "auto") return RenderQuality::Automatic;
    if (text == "full") return RenderQuality::Full;
    if (text == "light") return RenderQuality::Light;
    return std::nullopt;
}

// Optional parts appear only when they differ from full, and the last choice closes the bracket
// either way. Adding 0.5 before the cast rounds to the nearest percent, so 0.6 prints as 60.
std::string describe(const QualityProfile& p) {
    return std::string(p.quality == RenderQuality::Light ? "light" : "full") + " quality (" +
           (p.msaaSamples > 1 ? std::to_string(p.msaaSamples) + "x multisampling" : "no multisampling") + ", " +
           std::to_string(p.shadowMapSize) + " shadow map, " + std::to_string(p.shadowTaps) +
           " shadow taps, lighting per " + (p.perPixelLighting ? "pixel" : "vertex") +
           (p.maxTextureSize > 0 ? ", textures up to " + std::to_string(p.maxTextureSize) : std::string()) +
           (p.drawDistanceScale < 1
                ? ", scenery to " + std::to_string(static_cast<int>(p.drawDistanceScale * 100 + 0.5f)) +
                      " % of its distance"
                : std::string()) +
           (p.drawIntoWindow ? ", straight into the window" : "") +
           (p.sceneScale < 1 ? ", 3D at " + std::to_string(static_cast<int>(p.sceneScale * 100 + 0.5f)) + "% scaled up)"
                             : ")");
}

}  // namespace engine
