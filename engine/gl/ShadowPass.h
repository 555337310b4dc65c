#pragma once
// The shadow caster's pass: draws this frame's casters into the shadow map. Casters that kept
// still for a while go into the map's cache (ShadowMap.h), which is redrawn only when one of
// them moves or goes, the map is aimed elsewhere, or newly settled casters have waited long
// enough; the others are drawn over a copy of it each frame, the small ones merged into one draw
// (MovingBatch.h).
#include "engine/gl/DrawItem.h"
#include "engine/gl/GlProgram.h"
#include "engine/gl/MovingBatch.h"
#include "engine/gl/ShadowMap.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Camera;

class ShadowPass {
public:
    // `halfExtent`: m, half the side of the shadowed square; `focusAhead`: m in front of the
    // main camera where that square is centred.
    ShadowPass(int mapSize, float halfExtent, float focusAhead);

    void draw(const std::vector<DrawItem>& items, const Camera* main, const Vec3& lightDirection, RenderStats& stats);
    const ShadowMap& map() const { return map_; }

private:
    // A shadow caster over the frames: whether it kept still, and whether the cache has it.
    struct CasterHistory {
        Mat4 model{0};
        const GpuMesh* mesh = nullptr;
        int still = 0;  // frames unmoved
        bool cached = false;
        long long seen = 0;  // shadow frame it was last seen in
    };

    // Notes which casters kept still; whether the cache must be drawn again.
    bool trackCasters(const std::vector<DrawItem>& items);
    // The casters in the cache (`cached`) or the moving ones, inside the map's box.
    void drawCasters(const std::vector<DrawItem>& items, bool cached, RenderStats& stats);

    ShadowMap map_;
    float halfExtent_, focusAhead_;
    std::unique_ptr<GlProgram> depthProgram_;
    int depthModel_ = -1, depthViewProjection_ = -1;
    std::unordered_map<const MeshRenderer*, CasterHistory> casters_;
    std::vector<CasterHistory*> casterOf_;  // by item; null for items that cast no shadow
    MovingBatch moving_;
    long long shadowFrame_ = 0;
    int framesSinceCache_ = 0;
    bool cacheValid_ = false;
};

}  // namespace engine
