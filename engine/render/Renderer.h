#pragma once
// Draws a frame of the runtime into the current GL 3.3 context: the 3D scene from each enabled
// camera (lowest depth first), then the retained UI, then the GUI pass. The frame is drawn into
// an offscreen target and copied to the window, so the last frame can be saved as a PNG.
#include "engine/math/Types.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Runtime;
class SceneObject;
class Camera;
struct Mesh;
class MeshRenderer;
class GpuMesh;
class GlProgram;
class ShadowMap;
class FrameTarget;
class TextureCache;
class OverlayPainter;
class DrawPoses;
struct RenderLook;

struct RendererSettings {
    int msaaSamples = 4;
    int shadowMapSize = 2048;    // texels
    float shadowHalfExtent = 30;  // m, half the side of the shadowed square around the view's focus
    float shadowFocusAhead = 14;  // m in front of the main camera where that square is centred
};

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int triangles = 0;
};

class Renderer {
public:
    explicit Renderer(Runtime& runtime, RendererSettings settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw();
    // Writes the last drawn frame as a PNG; false (with a log line) when it cannot.
    bool screenshot(const std::filesystem::path& file) const;
    const RenderStats& stats() const { return stats_; }

private:
    struct DrawItem {
        MeshRenderer* renderer;
        const GpuMesh* mesh;
        Mat4 model;
        float distance = 0;  // m from the camera, for blending order
    };

    const GpuMesh* meshFor(const MeshRenderer& r);
    void collect();
    void drawShadows(const Camera* main, const Vec3& lightDirection);
    void drawCamera(Camera& camera, const RenderLook& look);
    void drawSky(const Mat4& viewProjection, const RenderLook& look, const Vec3& sunDirection);

    Runtime& runtime_;
    RendererSettings settings_;
    std::unique_ptr<DrawPoses> poses_;
    std::unique_ptr<FrameTarget> target_;
    std::unique_ptr<ShadowMap> shadowMap_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<OverlayPainter> overlay_;
    std::unique_ptr<GlProgram> litProgram_, depthProgram_, skyProgram_;
    unsigned emptyVao_ = 0;
    std::map<std::string, std::unique_ptr<GpuMesh>, std::less<>> builtin_;
    std::unordered_map<const Mesh*, std::pair<std::weak_ptr<const Mesh>, std::unique_ptr<GpuMesh>>> inline_;
    std::vector<DrawItem> items_;
    bool shadowsDrawn_ = false;
    RenderStats stats_;
};

} // namespace engine
