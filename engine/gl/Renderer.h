#pragma once
// Draws a frame of the runtime into the current GL 3.3 context: the 3D scene from each enabled
// camera (lowest depth first), then the retained UI, then the GUI pass. The last frame can be
// saved as a PNG (FrameTarget.h says where it is kept).
//
// The passes have files of their own: ShadowPass (the caster's shadow map), CameraPass (one
// camera's view), LitPrograms and ShaderSources (the lit program's variants and their GLSL);
// culling and detail levels are in render/ViewCulling.h.
//
// What it spends per pixel follows the quality profile (RenderQuality.h): chosen from the GL
// driver unless the settings ask for one. Per camera, meshes outside the view, wholly past the
// fog's end or under half a pixel across are skipped, and round ones small on screen are drawn
// with fewer triangles; the opaque meshes are drawn front to back, then the sky where they left
// the view empty, then the blended ones back to front. Meshes that keep still are drawn merged
// (StaticBatcher.h) and cast their shadows from a cache (ShadowMap.h), so a frame mostly pays
// for what moves. A colour-clearing camera beside the others whose view has not changed keeps
// its pixels from the frame before (CameraPass.h).
#include "engine/gl/DirtyRegion.h"
#include "engine/gl/DrawItem.h"
#include "engine/gl/FrameSignature.h"
#include "engine/gl/StaticBatcher.h"
#include "engine/math/Color.h"
#include "engine/math/Types.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Runtime;
class SceneObject;
class Camera;
class Light;
struct Mesh;
class MeshRenderer;
struct TextureRef;
class CameraPass;
class LitPrograms;
class ShadowPass;
class SkyDome;
class FrameTarget;
class TextureCache;
class OverlayPainter;
class DrawPoses;
struct RenderLook;

struct RendererSettings {
    RenderQuality quality = RenderQuality::Automatic;
    float shadowHalfExtent = 30;  // m, half the side of the shadowed square around the view's focus
    float shadowFocusAhead = 14;  // m in front of the main camera where that square is centred
    // Where the window keeps its picture, a frame in which only some meshes changed draws only
    // their part of the screen again (DirtyRegion.h); false draws every frame whole.
    bool partialFrames = true;
};

class Renderer {
public:
    explicit Renderer(Runtime& runtime, RendererSettings settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame, unless it would come out as the last one drawn (FrameSignature.h).
    void draw();
    // Whether the last draw() drew (else the window's picture is still the frame before).
    bool drewFrame() const { return drewFrame_; }
    // The next draw() draws the whole frame whatever it shows: the window's picture was lost.
    void redrawNextFrame();
    // The next draw() draws whatever the frame shows, only its changed part where it can.
    void drawNextFrame() { signature_.forget(); }
    // Writes the last drawn frame as a PNG; false (with a log line) when it cannot.
    bool screenshot(const std::filesystem::path& file) const;
    const RenderStats& stats() const { return stats_; }
    const QualityProfile& profile() const { return profile_; }

private:
    // What the cameras of a frame share.
    struct FrameSetup {
        RenderLook look;
        bool haveSettings = false;  // an active RenderSettings gave the look
    };

    const MeshLevels* meshFor(const MeshRenderer& r);
    void collect();
    // The active cameras (by depth), the look and the lights (the shadow caster first).
    FrameSetup gatherFrame();
    // The 3D pass's size for a `w` x `h` window.
    std::array<int, 2> sceneSize(int w, int h) const;
    // The part of the 3D pass to draw again, in its pixels; none: all of it.
    std::optional<DirtyRegion::Rect> changedRegion(bool shadowed, int w, int h);
    // The cameras' 3D pass, into its own target when the profile draws it smaller.
    void drawScene(const FrameSetup& setup, int w, int h, const std::optional<DirtyRegion::Rect>& region);
    // The 3D pass stretched into the window, then the retained UI and the GUI over it.
    void drawOverlay(int w, int h, const std::optional<DirtyRegion::Rect>& region);
    // Whether the cameras clearing to sky or a colour cover every pixel of a `width` x `height` 3D pass.
    bool camerasFillFrame(int width, int height) const;
    bool overlapsOtherCamera(const Camera& camera, int width, int height) const;

    Runtime& runtime_;
    RendererSettings settings_;
    QualityProfile profile_;
    std::unique_ptr<DrawPoses> poses_;
    std::unique_ptr<FrameTarget> target_;
    std::unique_ptr<FrameTarget> sceneTarget_;  // the 3D pass when the frame is drawn into the window
    std::unique_ptr<ShadowPass> shadows_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<OverlayPainter> overlay_;
    std::unique_ptr<LitPrograms> programs_;
    std::unique_ptr<SkyDome> sky_;
    std::unique_ptr<CameraPass> cameraPass_;
    std::map<std::string, MeshLevels, std::less<>> builtin_;
    std::unordered_map<const Mesh*, std::pair<std::weak_ptr<const Mesh>, MeshLevels>> inline_;
    // Kept between frames so drawing does not allocate.
    std::vector<DrawItem> items_;        // every mesh renderer drawn this frame
    std::vector<const DrawItem*> seen_;  // what the cameras draw: the unbatched ones and the batches
    std::vector<DrawItem> batchItems_;
    std::vector<MeshLevels> batchMeshes_;
    std::vector<StaticBatcher::Candidate> candidates_;
    std::vector<unsigned> candidateItem_;
    std::vector<char> batched_, itemBatched_;
    std::unique_ptr<StaticBatcher> batcher_;
    std::vector<Light*> lights_;
    std::vector<Camera*> cameras_;
    bool shadowsDrawn_ = false;
    float shadowHalfExtent_ = 30;  // m, the square the shadow map covers, for this profile
    RenderStats stats_;
    FrameSignature signature_;
    DirtyRegion dirty_;
    std::vector<DirtyRegion::View> views_;
    bool drewFrame_ = false;
    int keptWidth_ = 0, keptHeight_ = 0;  // of the 3D pass's target in the last frame drawn
};

}  // namespace engine
