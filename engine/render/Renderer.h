#pragma once
// Draws a frame of the runtime into the current GL 3.3 context: the 3D scene from each enabled
// camera (lowest depth first), then the retained UI, then the GUI pass. The last frame can be
// saved as a PNG (FrameTarget.h says where it is kept).
//
// What it spends per pixel follows the quality profile (RenderQuality.h): chosen from the GL
// driver unless the settings ask for one. Per camera, meshes outside the view, wholly past the
// fog's end or under half a pixel across are skipped, and round ones small on screen are drawn
// with fewer triangles; the sky is drawn first, then the opaque meshes front to back, then the
// blended ones back to front. Meshes that keep still are drawn merged (StaticBatcher.h) and
// cast their shadows from a cache (ShadowMap.h), so a frame mostly pays for what moves.
#include "engine/math/Color.h"
#include "engine/math/Types.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/StaticBatcher.h"

#include <algorithm>
#include <array>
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
class Light;
struct Mesh;
class MeshRenderer;
struct TextureRef;
class GpuMesh;
class GlProgram;
class ShadowMap;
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
    const QualityProfile& profile() const { return profile_; }

private:
    // A mesh on the GPU at each of its levels of detail (MeshLibrary.h); inline meshes have one.
    struct MeshLevels {
        std::array<std::unique_ptr<GpuMesh>, 4> owned;  // empty for batches, which the batcher owns
        std::array<const GpuMesh*, 4> level{};
        int count = 0;
        std::shared_ptr<const Mesh> source;  // the CPU-side shape of a single level, for batching
        const GpuMesh& at(int detail) const { return *level[static_cast<size_t>(std::min(detail, count - 1))]; }
    };
    struct DrawItem {
        const MeshRenderer* renderer;  // null for a batch
        const MeshLevels* mesh;
        Mat4 model;
        Vec3 centre;  // world bounding sphere
        float radius;
        float roundRadius;  // m, half its largest side: the radius of a round shape's outline
        Color color;
        const TextureRef* texture;  // null: none
        bool castShadows, receiveShadows, doubleSided;
        bool transparent() const { return color.a < 1; }
    };
    struct DrawRef {
        float order;  // sort key
        unsigned item;
        int detail;
    };
    // One compiled variant of the lit shader and where its uniforms are.
    struct LitProgram {
        std::unique_ptr<GlProgram> program;
        int model = -1, normalMatrix = -1, viewProjection = -1, shadowMatrix = -1, shadowTexel = -1,
            shadowNormalOffset = -1, color = -1, cameraPosition = -1, ambientSky = -1, ambientGround = -1,
            fogColor = -1, fogRange = -1, lightCount = -1, lightDirection = -1, lightColor = -1, twoSided = -1;
        long long cameraPass = -1;  // the camera pass its per-camera uniforms were set for
    };
    // A shadow caster over the frames: whether it kept still, and whether the cache has it.
    struct CasterHistory {
        Mat4 model{0};
        const GpuMesh* mesh = nullptr;
        int still = 0;  // frames unmoved
        bool cached = false;
        long long seen = 0;  // shadow frame it was last seen in
    };
    struct CameraUniforms {
        Mat4 viewProjection{1};
        Vec3 eye{0};
        const RenderLook* look = nullptr;
        int lightCount = 0;
        std::array<Vec3, 4> lightDirection{}, lightColor{};
    };

    const MeshLevels* meshFor(const MeshRenderer& r);
    LitProgram& litProgram(unsigned features);
    static int detailFor(const DrawItem& item, const Vec3& eye, float pixelsPerMetre);
    void collect();
    void drawShadows(const Camera* main, const Vec3& lightDirection);
    void drawCamera(Camera& camera, const RenderLook& look);

    Runtime& runtime_;
    RendererSettings settings_;
    QualityProfile profile_;
    std::unique_ptr<DrawPoses> poses_;
    std::unique_ptr<FrameTarget> target_;
    std::unique_ptr<ShadowMap> shadowMap_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<OverlayPainter> overlay_;
    std::array<LitProgram, 8> lit_;  // by feature bits, compiled on first use
    std::unique_ptr<SkyDome> sky_;
    std::unique_ptr<GlProgram> depthProgram_;
    int depthModel_ = -1, depthViewProjection_ = -1;
    std::map<std::string, MeshLevels, std::less<>> builtin_;
    std::unordered_map<const Mesh*, std::pair<std::weak_ptr<const Mesh>, MeshLevels>> inline_;
    // Kept between frames so drawing does not allocate.
    std::vector<DrawItem> items_;       // every mesh renderer drawn this frame
    std::vector<const DrawItem*> seen_;  // what the cameras draw: the unbatched ones and the batches
    std::vector<DrawItem> batchItems_;
    std::vector<MeshLevels> batchMeshes_;
    std::vector<StaticBatcher::Candidate> candidates_;
    std::vector<unsigned> candidateItem_;
    std::vector<char> batched_, itemBatched_;
    std::unique_ptr<StaticBatcher> batcher_;
    std::vector<DrawRef> opaque_, blended_;
    std::vector<Light*> lights_;
    std::vector<Camera*> cameras_;
    CameraUniforms cameraUniforms_;
    long long cameraPass_ = 0;
    std::unordered_map<const MeshRenderer*, CasterHistory> casters_;
    std::vector<CasterHistory*> casterOf_;  // by item; null for items that cast no shadow
    long long shadowFrame_ = 0;
    int framesSinceCache_ = 0;
    bool cacheValid_ = false;
    bool shadowsDrawn_ = false;
    RenderStats stats_;
};

} // namespace engine
