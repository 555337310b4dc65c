/*
 * Draws what one camera sees into its part of the target. The camera's matrices, look and lights
 * go into uniforms_, the visible items are sorted into opaque_ and blended_, and a hash of all
 * that tells whether last frame's picture can stay. Otherwise the opaque meshes are drawn, merged
 * batches first, then the sky, then the blended meshes. state_ mirrors the GL state set during the
 * pass so that repeated changes are skipped, and it has to be corrected whenever other code
 * touches that state.
 */
#include "engine/gl/CameraPass.h"

#include "engine/core/SceneObject.h"
#include "engine/gl/Fnv1a.h"
#include "engine/gl/ShadowMap.h"
#include "engine/gl/SkyDome.h"
#include "engine/gl/TextureCache.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"
#include "engine/render/ViewCulling.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace engine {

namespace {

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

const std::string kNoTexture;  // the name hashed for a mesh without one, not copied per mesh

}  // namespace

// The camera's viewport is in fractions of the target and is cut down to whole pixels: half of a
// width of 1281 gives 640. Width and height are at least 1, so the aspect ratio never divides by
// zero.
std::array<int, 4> CameraPass::viewportPixels(const Camera& camera, int width, int height) {
    const auto sw = static_cast<float>(width), sh = static_cast<float>(height);
    return {static_cast<int>(camera.viewport.x * sw), static_cast<int>(camera.viewport.y * sh),
            std::max(1, static_cast<int>(camera.viewport.z * sw)),
            std::max(1, static_cast<int>(camera.viewport.w * sh))};
}

// Hashes what the picture is made from, so it must run after setUpCamera and gather have filled
// uniforms_ and the two lists. The lists are hashed in drawing order. The sky's own colours and
// clouds are left out because only cameras that clear to a colour are compared, and so is the
// shadow map, for which keepsView refuses to keep a view.
uint64_t CameraPass::viewSignature(const Camera& camera, const CameraPassFrame& frame, int vx, int vy, int vw,
                                   int vh) const {
    Fnv1a h;
    for (int v : {frame.width, frame.height, vx, vy, vw, vh}) h.value(v);
    h.matrix(uniforms_.viewProjection);
    h.floats({uniforms_.eye.x, uniforms_.eye.y, uniforms_.eye.z});
    h.color(camera.clearColor);
    const RenderLook& look = *uniforms_.look;
    for (const Color* c : {&look.ambientColor, &look.groundAmbient, &look.fogColor}) h.color(*c);
    h.value(look.fog);
    h.floats({look.fogStart, look.fogEnd});
    h.value(uniforms_.lightCount);
    for (int i = 0; i < uniforms_.lightCount; ++i) {
        const Vec3& d = uniforms_.lightDirection[static_cast<size_t>(i)];
        const Vec3& c = uniforms_.lightColor[static_cast<size_t>(i)];
        h.floats({d.x, d.y, d.z, c.x, c.y, c.z});
    }
    for (const std::vector<DrawRef>* refs : {&opaque_, &blended_})
        for (const DrawRef& ref : *refs) {
            const DrawItem& item = *frame.items[ref.item];
            // The triangle count goes in beside the address, so a mesh refilled in place with
            // another count is noticed.
            h.value(&item.mesh->at(ref.detail));
            h.value(item.mesh->at(ref.detail).triangles());
            h.value(ref.detail);
            h.matrix(item.model);
            h.floats(
                {item.centre.x, item.centre.y, item.centre.z, item.radius, item.textureTile.x, item.textureTile.y});
            h.color(item.color);
            h.text(item.texture ? item.texture->name : kNoTexture);
            h.value(std::array<bool, 2>{item.receiveShadows, item.doubleSided});
        }
    return h.result();
}

void CameraPass::draw(Camera& camera, const RenderLook& look, const CameraPassFrame& frame, RenderStats& stats,
                      bool mayKeep) {
    const std::array<int, 4> viewport = viewportPixels(camera, frame.width, frame.height);
    const auto [vx, vy, vw, vh] = viewport;
    std::array<int, 4> scissor = viewport;
    if (frame.clip) {
        const auto [cx, cy, cw, ch] = *frame.clip;
        const int x0 = std::max(vx, cx), y0 = std::max(vy, cy);
        // The overlap of viewport and clip: a viewport from 100 to 300 and a clip from 250 to 350
        // leave x0 = 250 and a width of 50. Without overlap a size comes out zero or negative.
        scissor = {x0, y0, std::min(vx + vw, cx + cw) - x0, std::min(vy + vh, cy + ch) - y0};
        // Nothing this camera shows changed: what it drew stays, kept as drawn in this frame.
        if (scissor[2] <= 0 || scissor[3] <= 0) {
            // Only an entry that was current in the last frame is carried forward; an older one
            // stays stale, so its camera is drawn again.
            for (Kept& k : kept_)
                if (k.camera == &camera && k.frame == frame_ - 1) k.frame = frame_;
            ++stats.cameras;
            return;
        }
    }
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport but obeys the scissor, so this is what keeps a camera's clear
    // inside its own rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);

    const Mat4 viewProjection = setUpCamera(camera, look, frame, vw, vh);
    const std::vector<Light*>& lights = frame.lights;
    const Vec3 sun = lights.empty() ? glm::normalize(Vec3(0.3f, -1, 0.5f)) : lights.front()->direction();
    // Built anew for each camera, which also drops the program and texture remembered from the one
    // before.
    state_ = PassState{&frame, frame.shadowsDrawn && !lights.empty() && lights.front()->shadows,
                       // Outside the map's box nothing is shadowed: those meshes skip the look-ups.
                       frustumPlanes(frame.shadowMap.viewProjection())};
    // The shadow map stays on unit 1 for the whole pass. Unit 0 is made active again because
    // drawItem binds mesh textures to whichever unit is active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, frame.shadowMap.texture());
    glActiveTexture(GL_TEXTURE0);
    gather(camera, look, frame, vh);

    if (camera.clear == CameraClear::Color && keepsView(camera, frame, viewport, mayKeep)) {
        glDisable(GL_SCISSOR_TEST);
        ++stats.cameras;
        return;
    }
    // Entries of cameras not drawn for a while (a scene was replaced) go.
    std::erase_if(kept_, [&](const Kept& k) { return k.frame < frame_ - 1; });
    // Comes after the keepsView test, as a kept picture must not be cleared.
    clearViewport(camera);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    mergeMoving();
    for (unsigned kind = 0; kind < merged_.size(); ++kind) drawMerged(kind, stats);
    for (const DrawRef& ref : opaque_)
        if (!ref.merged) drawItem(ref, stats);
    // The sky after the opaque meshes, where the depth buffer is still clear: its pixels under
    // the ground and scenery (most of the view) are never shaded.
    if (camera.clear == CameraClear::Sky) drawSky(look, viewProjection, sun, stats);
    // Alpha has its own factors so that the target's alpha adds up as coverage: 0.5 over an empty
    // 0 gives 0.5, where GL_SRC_ALPHA would give 0.25, and over 1 it stays 1.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended meshes are tested against the opaque depth but write none, so they do not cut holes
    // in each other.
    glDepthMask(GL_FALSE);
    for (const DrawRef& ref : blended_) drawItem(ref, stats);
    // Must be on again before the next camera, since glClear leaves the depth buffer alone while
    // depth writes are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The last item drawn may have had a mirroring scale and left GL_CCW set.
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    ++stats.cameras;
}

Mat4 CameraPass::viewProjection(const Camera& camera, DrawPoses& poses, int vw, int vh) {
    Mat4 pose = poses.of(camera.object());
    // Normalising the three axes takes the object's scale out of the view, so a scaled camera
    // object does not stretch the picture: an axis of (0, 2, 0) becomes (0, 1, 0). The fourth
    // column, the position, is kept.
    for (int i = 0; i < 3; ++i) pose[i] = Vec4(glm::normalize(Vec3(pose[i])), 0);
    return camera.projectionMatrix(static_cast<float>(vw) / static_cast<float>(vh)) * glm::inverse(pose);
}

// Fills uniforms_, which gather, viewSignature and useProgram read afterwards, so it comes first
// in a pass. Raising pass_ makes the per-camera uniforms of every lit variant out of date at once.
Mat4 CameraPass::setUpCamera(const Camera& camera, const RenderLook& look, const CameraPassFrame& frame, int vw,
                             int vh) {
    // Per-camera uniforms, set on each lit variant the first time this pass uses it.
    ++pass_;
    CameraUniforms& cu = uniforms_;
    cu.viewProjection = viewProjection(camera, poses_, vw, vh);
    cu.eye = Vec3(poses_.of(camera.object())[3]);
    // Held by pointer: the look must outlive the pass.
    cu.look = &look;
    const std::vector<Light*>& lights = frame.lights;
    cu.lightCount = static_cast<int>(lights.size());
    for (size_t i = 0; i < lights.size(); ++i) {
        cu.lightDirection[i] = lights[i]->direction();
        cu.lightColor[i] = rgb(lights[i]->color) * lights[i]->intensity;
    }
    return cu.viewProjection;
}

// Rebuilds both lists from frame.items, dropping what is out of view, too far or too small. Opaque
// items sort by distance plus radius: a ground of radius 100 centred 5 m away counts as 105 and
// goes after a crate of radius 1 at 20 m, which counts as 21.
void CameraPass::gather(const Camera& camera, const RenderLook& look, const CameraPassFrame& frame, int vh) {
    // Pixels covered by one metre seen from one metre away. A viewport 1080 pixels high with a 60
    // degree field of view gives 1080 / (2 * 0.577), about 935; dividing by the distance gives the
    // size further off.
    const float pixelsPerMetre = static_cast<float>(vh) / (2 * std::tan(glm::radians(camera.fieldOfView) / 2));
    const Vec3 eye = uniforms_.eye;
    // Past the fog's end a mesh is all fog colour, which the sky behind it nearly is too; one
    // under half a pixel across is not seen.
    const float fogEnd = look.fog ? look.fogEnd : std::numeric_limits<float>::infinity();
    const auto planes = frustumPlanes(uniforms_.viewProjection);
    const std::vector<const DrawItem*>& seen = frame.items;
    opaque_.clear();
    blended_.clear();
    // A DrawRef keeps the index into frame.items, so that list must not change until the pass is
    // over.
    for (unsigned i = 0; i < seen.size(); ++i) {
        const DrawItem& item = *seen[i];
        if (!sphereVisible(planes, item.centre, item.radius)) continue;
        const float distance = glm::length(item.centre - eye);
        if (distance - item.radius > fogEnd) continue;
        // Measured to the near side of the sphere; a drawDistance of 0 means no limit. With 100 m,
        // a scale of 0.5 and a radius of 2, the item goes once its centre is more than 52 m away.
        if (item.drawDistance > 0 && distance - item.radius > item.drawDistance * frame.drawDistanceScale) continue;
        // A quarter of a pixel of radius is half a pixel across. At 935 pixels per metre a radius
        // of 0.01 m gives 9.35, which is dropped at 40 m (limit 10) but kept at 37 m (limit 9.25).
        // An item whose sphere holds the eye is not dropped here.
        if (distance > item.radius && item.radius * pixelsPerMetre < 0.25f * distance) continue;
        const int detail = detailLevel(item.centre, item.radius, item.roundRadius, eye, pixelsPerMetre);
        // Opaque ones by their far side: large meshes that most others stand on (the ground,
        // the road) go after what stands on them, so the pixels they hide are not shaded twice.
        if (item.transparent())
            blended_.push_back(DrawRef{distance, i, detail});
        else
            opaque_.push_back(DrawRef{distance + item.radius, i, detail});
    }
    // Front to back saves shading hidden pixels; blended ones go back to front over them.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawRef& a, const DrawRef& b) { return a.order < b.order; });
    std::sort(blended_.begin(), blended_.end(), [](const DrawRef& a, const DrawRef& b) { return a.order > b.order; });
}

bool CameraPass::keepsView(const Camera& camera, const CameraPassFrame& frame, const std::array<int, 4>& viewport,
                           bool mayKeep) {
    // A colour-clearing camera fills its viewport with what it sees alone: when that is as in
    // the last frame drawn and still in the target, it is kept.
    const uint64_t view = viewSignature(camera, frame, viewport[0], viewport[1], viewport[2], viewport[3]);
    auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.camera == &camera; });
    // Worked out before the entry is updated below. The entry must date from the frame just
    // before, so a camera that missed a frame, or is drawn a second time in this one, is drawn in
    // full. With shadows on nothing is kept, because the signature does not cover the shadow map.
    const bool same =
        mayKeep && !state_.shadowed && kept != kept_.end() && kept->view == view && kept->frame == frame_ - 1;
    if (kept == kept_.end()) kept = kept_.insert(kept_.end(), Kept{&camera, 0, 0});
    // Stored even when the view differs, so the next frame is compared with this one.
    kept->view = view;
    kept->frame = frame_;
    return same;
}

void CameraPass::clearViewport(const Camera& camera) {
    switch (camera.clear) {
    // Colour is not cleared for a sky camera: drawSky later fills the pixels no opaque mesh
    // covered.
    case CameraClear::Sky:
    case CameraClear::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClear::Color:
        glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::None: break;
    }
}

// Makes a lit variant current and returns it, doing as little as it can. A variant keeps its
// uniforms while others are in use, so the camera's values are sent once per pass, when cameraPass
// still differs from pass_; coming back to it later costs only use().
LitProgram& CameraPass::useProgram(unsigned features) {
    LitProgram& lp = programs_.get(features);
    if (&lp == state_.program) return lp;
    lp.program->use();
    state_.program = &lp;
    if (lp.cameraPass == pass_) return lp;
    lp.cameraPass = pass_;
    const CameraUniforms& cu = uniforms_;
    const CameraPassFrame& frame = *state_.frame;
    const ShadowMap& shadowMap = frame.shadowMap;
    GlProgram::set(lp.viewProjection, cu.viewProjection);
    GlProgram::set(lp.shadowMatrix, shadowMap.viewProjection());
    GlProgram::set(lp.shadowTexel, 1.0f / static_cast<float>(shadowMap.size()));
    // About 1.5 texels of the map.
    GlProgram::set(lp.shadowNormalOffset, 3 * frame.shadowHalfExtent / static_cast<float>(shadowMap.size()));
    GlProgram::set(lp.cameraPosition, cu.eye);
    GlProgram::set(lp.ambientSky, rgb(cu.look->ambientColor));
    GlProgram::set(lp.ambientGround, rgb(cu.look->groundAmbient));
    GlProgram::set(lp.fogColor, rgb(cu.look->fogColor));
    // The end is held at least 0.01 past the start so the range is never empty: 50 to 50 becomes
    // 50 to 50.01. With fog off the range begins at 1e30, beyond any distance in a scene.
    GlProgram::set(lp.fogRange, cu.look->fog
                                    ? Vec2(cu.look->fogStart, std::max(cu.look->fogEnd, cu.look->fogStart + 0.01f))
                                    : Vec2(1e30f, 2e30f));
    GlProgram::set(lp.lightCount, cu.lightCount);
    GlProgram::set(lp.lightDirection, cu.lightDirection.data(), cu.lightCount);
    GlProgram::set(lp.lightColor, cu.lightColor.data(), cu.lightCount);
    return lp;
}

// Calls GL only when a value differs from the one in state_, so winding and culling must be
// changed through here or state_ no longer matches GL.
void CameraPass::setWinding(int front, int cull) {
    if (front != state_.frontFace) {
        glFrontFace(front ? GL_CCW : GL_CW);
        state_.frontFace = front;
    }
    if (cull != state_.culling) {
        if (cull)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        state_.culling = cull;
    }
}

bool CameraPass::inShadowMap(const DrawItem& item) const {
    return state_.shadowed && item.receiveShadows && sphereVisible(state_.shadowPlanes, item.centre, item.radius);
}

void CameraPass::drawItem(const DrawRef& ref, RenderStats& stats) {
    const DrawItem& item = *state_.frame->items[ref.item];
    const GpuMesh& mesh = item.mesh->at(ref.detail);
    // When this gives 0 the item is drawn in its plain colour, as if it had no texture.
    const unsigned tex = item.texture ? textures_.get(item.texture->name, TextureCache::Wrap::Repeat) : 0;
    const bool tiled = item.textureTile.x > 0;
    const unsigned features = (inShadowMap(item) ? kLitShadowed : 0) | (tex ? kLitTextured : 0) |
                              ((tex && !tiled) || item.transparent() ? kLitCutout : 0);
    LitProgram& lp = useProgram(features);
    const Color& c = item.color;
    GlProgram::set(lp.model, item.model);
    // The inverse transpose keeps normals at right angles to surfaces under uneven scale:
    // stretching x by 2 halves the x of a normal.
    GlProgram::set(lp.normalMatrix, glm::inverseTranspose(glm::mat3(item.model)));
    GlProgram::set(lp.color, Vec4(c.r, c.g, c.b, c.a));
    if (tex) {
        // A tile 4 m wide gives 0.25 repeats per metre. The lengths of the model's columns are its
        // scale along each axis, sent so the tiling can allow for a stretched mesh.
        GlProgram::set(lp.uvPerMetre, tiled ? 1.0f / item.textureTile : Vec2(0));
        if (tiled)
            GlProgram::set(lp.uvScale, Vec3(glm::length(Vec3(item.model[0])), glm::length(Vec3(item.model[1])),
                                            glm::length(Vec3(item.model[2]))));
    }
    if (tex && tex != state_.boundTexture) {
        glBindTexture(GL_TEXTURE_2D, tex);
        state_.boundTexture = tex;
    }
    // A mirroring scale turns the winding around.
    const int cull = item.doubleSided || mesh.doubleSided() ? 0 : 1;
    GlProgram::set(lp.twoSided, cull ? 0.0f : 1.0f);
    // A scale of (-1, 1, 1) has determinant -1, which passes 1 and so selects GL_CCW.
    setWinding(glm::determinant(glm::mat3(item.model)) < 0 ? 1 : 0, cull);
    mesh.draw();
    ++stats.drawCalls;
    stats.triangles += mesh.triangles();
}

// Gathers opaque, untextured items that have a renderer and a shape into batches, each drawn with
// one call. Textured ones stay out, as a batch binds no texture. It runs after gather, whose fresh
// references are not yet marked as merged.
void CameraPass::mergeMoving() {
    for (MovingBatch& b : merged_) b.clear();
    for (DrawRef& ref : opaque_) {
        const DrawItem& item = *state_.frame->items[ref.item];
        const Mesh* shape = item.renderer && !item.texture ? item.mesh->shapeAt(ref.detail) : nullptr;
        if (!shape) continue;
        const bool twoSided = item.doubleSided || item.mesh->at(ref.detail).doubleSided();
        // Bit 0 of the index stands for shadowed and bit 1 for two-sided, so an item that is both
        // goes to batch 3. drawMerged reads the same bits back.
        merged_[(inShadowMap(item) ? 1u : 0u) | (twoSided ? 2u : 0u)].add(*shape, item.model, item.color);
        ref.merged = true;
    }
}

void CameraPass::drawMerged(unsigned kind, RenderStats& stats) {
    MovingBatch& batch = merged_[kind];
    if (batch.empty()) return;
    LitProgram& lp = useProgram(kind & 1 ? kLitShadowed : 0);
    // Each item's model matrix and colour were already given to the batch in mergeMoving, so the
    // uniforms are neutral here: identity matrices and white.
    GlProgram::set(lp.model, Mat4(1));
    GlProgram::set(lp.normalMatrix, glm::mat3(1));
    GlProgram::set(lp.color, Vec4(1));
    const bool twoSided = (kind & 2) != 0;
    GlProgram::set(lp.twoSided, twoSided ? 1.0f : 0.0f);
    setWinding(0, twoSided ? 0 : 1);
    batch.draw();
    ++stats.drawCalls;
    stats.triangles += batch.triangles();
}

void CameraPass::drawSky(const RenderLook& look, const Mat4& viewProjection, const Vec3& sun, RenderStats& stats) {
    stats.drawCalls += sky_.draw(
        viewProjection,
        SkyColors{rgb(look.skyColor), rgb(look.fogColor), rgb(look.fogColor) * 0.82f, Vec3(1.0f, 0.96f, 0.85f)}, sun,
        SkyClouds{textures_.get(look.clouds, TextureCache::Wrap::Repeat), look.cloudScale});
    // The sky used its own program, texture and culling.
    state_.program = nullptr;
    // Neither ~0u nor the -1 below matches a value that drawItem passes, so the first blended item
    // after the sky sets its texture and culling again.
    state_.boundTexture = ~0u;
    state_.culling = -1;
}

}  // namespace engine
