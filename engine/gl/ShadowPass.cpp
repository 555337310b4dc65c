/*
 * Renders the shadow map for a frame, redrawing resting casters only when their cache no longer
 * fits. trackCasters compares each caster with its history and fills casterOf_, one entry per item
 * and null for those that do not cast; drawCasters reads it by the same index, so both need the
 * same item list. A rebuild follows at once when the view moves or a cached caster changes or
 * vanishes, and after a wait for newly settled ones. The remaining casters are drawn over the
 * cache each frame.
 */
#include "engine/gl/ShadowPass.h"

#include "engine/core/SceneObject.h"
#include "engine/gl/ShaderSources.h"
#include "engine/render/Camera.h"
#include "engine/render/ViewCulling.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace engine {

ShadowPass::ShadowPass(int mapSize, float halfExtent, float focusAhead)
    : map_(mapSize), halfExtent_(halfExtent), focusAhead_(focusAhead) {
    depthProgram_ = std::make_unique<GlProgram>(glsl::kDepthVertex, glsl::kDepthFragment, "shadow depth");
    depthModel_ = depthProgram_->uniform("uModel");
    depthViewProjection_ = depthProgram_->uniform("uViewProjection");
}

namespace {

constexpr int kDetail = 3;          // the coarsest shapes: filtered 4 cm texels hide their outlines
constexpr int kSettleFrames = 30;   // a caster this long in place goes into the cache
constexpr int kRecacheFrames = 30;  // newly settled casters wait at most this long for it

}  // namespace

void ShadowPass::draw(const std::vector<DrawItem>& items, const Camera* main, const Vec3& lightDirection,
                      RenderStats& stats) {
    Vec3 focus(0);
    if (main) focus = main->transform().position() + main->transform().forward() * focusAhead_;
    // aim stands left of the || so that it runs even without a valid cache; the matrix is needed
    // either way.
    bool recache = map_.aim(focus, lightDirection, halfExtent_) || !cacheValid_;
    ++shadowFrame_;
    ++framesSinceCache_;
    recache |= trackCasters(items);

    depthProgram_->use();
    GlProgram::set(depthViewProjection_, map_.viewProjection());
    glDisable(GL_CULL_FACE);  // open meshes (planes, track pieces) cast from both sides
    if (recache) {
        // The flags must be set before drawing, as drawCasters picks by them. Casters at rest for
        // fewer than 30 frames are left to the moving pass.
        for (CasterHistory* h : casterOf_)
            if (h) h->cached = h->still >= kSettleFrames;
        map_.beginCache();
        drawCasters(items, true, stats);
        map_.end();
        cacheValid_ = true;
        framesSinceCache_ = 0;
    }
    const bool moving =
        std::any_of(casterOf_.begin(), casterOf_.end(), [](const CasterHistory* h) { return h && !h->cached; });
    if (moving) {
        ShadowMap::Region region;
        for (unsigned i = 0; i < items.size(); ++i)
            if (casterOf_[i] && !casterOf_[i]->cached)
                region = region.joined(map_.footprint(items[i].centre, items[i].radius));
        map_.beginMoving(region);
        drawCasters(items, false, stats);
        map_.end();
    } else {
        map_.sampleCache();
    }
}

bool ShadowPass::trackCasters(const std::vector<DrawItem>& items) {
    // Which casters kept still: the same mesh at the same pose as last frame.
    bool recache = false;
    bool settledWaiting = false;
    casterOf_.assign(items.size(), nullptr);
    for (unsigned i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!item.castShadows || item.transparent()) continue;
        const GpuMesh* mesh = &item.mesh->at(kDetail);
        CasterHistory& h = casters_[item.renderer];
        if (h.mesh == mesh && h.model == item.model) {
            ++h.still;
        } else {
            // The old pose is still drawn in the cache, so the flag has to be read before the
            // history is overwritten.
            recache |= h.cached;
            h = CasterHistory{item.model, mesh, 0, false, 0};
        }
        h.seen = shadowFrame_;
        settledWaiting |= !h.cached && h.still >= kSettleFrames;
        casterOf_[i] = &h;
    }
    // A cached caster that is gone (destroyed, hidden, no longer casting) leaves its shadow there.
    std::erase_if(casters_, [&](auto& entry) {
        if (entry.second.seen == shadowFrame_) return false;
        recache |= entry.second.cached;
        return true;
    });
    // After a cache built on frame 100, a caster that settles on 110 waits until 130, while one
    // that settles on 150 gets in at once.
    return recache || (settledWaiting && framesSinceCache_ >= kRecacheFrames);
}

void ShadowPass::drawCasters(const std::vector<DrawItem>& items, bool cached, RenderStats& stats) {
    const auto planes = frustumPlanes(map_.viewProjection());
    moving_.clear();
    for (unsigned i = 0; i < items.size(); ++i) {
        CasterHistory* h = casterOf_[i];
        if (!h || h->cached != cached) continue;
        const DrawItem& item = items[i];
        if (!sphereVisible(planes, item.centre, item.radius)) continue;
        // Moving casters with a shape at hand are merged into one batch: ten of these and two
        // without make three draw calls.
        if (const Mesh* shape = cached ? nullptr : item.mesh->shapeAt(kDetail)) {
            moving_.add(*shape, item.model, item.color);
            continue;
        }
        GlProgram::set(depthModel_, item.model);
        h->mesh->draw();
        ++stats.drawCalls;
    }
    if (!moving_.empty()) {
        // add was already given each item's model matrix, and one left over from the last single
        // caster would displace the whole batch.
        GlProgram::set(depthModel_, Mat4(1));
        moving_.draw();
        ++stats.drawCalls;
    }
}

}  // namespace engine
