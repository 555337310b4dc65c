#pragma once
// One camera's pass: its viewport and clear, the opaque items it can see front to back, the sky
// where they left the view empty, then the blended ones back to front over them. Items outside its view, wholly past
// the fog's end, beyond their draw distance or under half a pixel across are skipped; round ones small on screen are drawn
// at a coarser level of detail. Small untextured meshes that are not in a static batch are merged
// into a few draws of their own, by whether they are shadowed and drawn from both sides
// (MovingBatch.h), and drawn first: they are mostly the bike, nearest the camera.
#include "engine/gl/DrawItem.h"
#include "engine/gl/LitPrograms.h"
#include "engine/gl/MovingBatch.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class Camera;
class DrawPoses;
class Light;
class ShadowMap;
class SkyDome;
class TextureCache;
struct RenderLook;

// What a camera pass draws with, shared by all cameras of a frame.
struct CameraPassFrame {
    const std::vector<const DrawItem*>& items;  // the unbatched items and the batches
    const std::vector<Light*>& lights;          // the shadow caster first
    const ShadowMap& shadowMap;
    bool shadowsDrawn = false;
    float shadowHalfExtent = 0;   // m
    int width = 0, height = 0;    // pixels of the frame
    float drawDistanceScale = 1;  // the quality profile's, applied to items' draw distances
    // Only this part of the frame is drawn (x, y, width, height in pixels); none: all of it.
    std::optional<std::array<int, 4>> clip;
};

class CameraPass {
public:
    CameraPass(LitPrograms& programs, TextureCache& textures, SkyDome& sky, DrawPoses& poses)
        : programs_(programs), textures_(textures), sky_(sky), poses_(poses) {}

    // `mayKeep`: the target still holds what this camera drew in the last frame drawn and no
    // other camera draws over its viewport. A colour-clearing camera whose view comes out as it
    // did then is not drawn again (a menu's still side panel beside a turning bike).
    void draw(Camera& camera, const RenderLook& look, const CameraPassFrame& frame, RenderStats& stats,
              bool mayKeep = false);
    // The camera's viewport in pixels of a `width` x `height` frame: x, y, width, height.
    static std::array<int, 4> viewportPixels(const Camera& camera, int width, int height);
    // Where the camera is drawn from (a camera on an interpolated body moves with it), for a
    // viewport `vw` x `vh` pixels.
    static Mat4 viewProjection(const Camera& camera, DrawPoses& poses, int vw, int vh);
    // Called before the cameras of each frame drawn.
    void beginFrame() { ++frame_; }

private:
    struct DrawRef {
        float order;  // sort key
        unsigned item;
        int detail;
        bool merged = false;  // drawn by a MovingBatch
    };
    struct CameraUniforms {
        Mat4 viewProjection{1};
        Vec3 eye{0};
        const RenderLook* look = nullptr;
        int lightCount = 0;
        std::array<Vec3, 4> lightDirection{}, lightColor{};
    };
    // What one camera's draws share: the frame, the shadow's reach and the GL state as last set,
    // so each draw changes only what differs.
    struct PassState {
        const CameraPassFrame* frame = nullptr;
        bool shadowed = false;
        std::array<Vec4, 6> shadowPlanes{};
        const LitProgram* program = nullptr;
        unsigned boundTexture = ~0u;
        int culling = -1, frontFace = -1;
    };
    struct Kept {
        const Camera* camera;
        uint64_t view;    // fingerprint of what it drew
        long long frame;  // when
    };

    // The camera's pose, projection and lights into uniforms_; returns its view-projection.
    Mat4 setUpCamera(const Camera& camera, const RenderLook& look, const CameraPassFrame& frame, int vw, int vh);
    // The items the camera sees into opaque_ (front to back) and blended_ (back to front).
    void gather(const Camera& camera, const RenderLook& look, const CameraPassFrame& frame, int vh);
    // Whether a colour-clearing camera's view is as it was drawn in the last frame; notes it.
    bool keepsView(const Camera& camera, const CameraPassFrame& frame, const std::array<int, 4>& viewport,
                   bool mayKeep);
    static void clearViewport(const Camera& camera);
    LitProgram& useProgram(unsigned features);
    void setWinding(int front, int cull);
    bool inShadowMap(const DrawItem& item) const;
    void drawItem(const DrawRef& ref, RenderStats& stats);
    // Small untextured meshes outside the static batches go into merged_, by kind.
    void mergeMoving();
    void drawMerged(unsigned kind, RenderStats& stats);
    void drawSky(const RenderLook& look, const Mat4& viewProjection, const Vec3& sun, RenderStats& stats);
    // Of what the camera is about to draw (not its shadows: a shadowed view is always drawn).
    uint64_t viewSignature(const Camera& camera, const CameraPassFrame& frame, int vx, int vy, int vw, int vh) const;

    LitPrograms& programs_;
    TextureCache& textures_;
    SkyDome& sky_;
    DrawPoses& poses_;
    // Kept between frames so drawing does not allocate.
    std::vector<DrawRef> opaque_, blended_;
    std::array<MovingBatch, 4> merged_;  // by shadowed (1) and two-sided (2)

    CameraUniforms uniforms_;
    PassState state_;
    long long pass_ = 0;
    long long frame_ = 0;
    std::vector<Kept> kept_;
};

}  // namespace engine
