/*
 * Draws a frame with OpenGL. draw() first has collect() turn the active mesh renderers into
 * items_, which the shadow pass reads, and seen_, which the cameras read and where still shapes
 * are replaced by merged batches. Then it picks the look and the lights, draws the shadow map,
 * each camera in order of depth, and the 2D layers on top. The pointers gathered on the way are
 * good only until the next collect(). The constructor chooses the quality profile, which sizes the
 * targets and shapes the lit shaders, so a GL context must be current by then.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/FrameTarget.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GpuMesh.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OverlayPainter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/SkyDome.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/UiSystem.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <limits>

namespace engine {

namespace {

// Must match the arrays of four in both lit shaders. draw() cuts lights_ to this number before
// drawCamera() writes one entry per light.
constexpr int kMaxLights = 4;
static_assert(MeshLibrary::kDetailLevels <= 4, "Renderer::MeshLevels holds four levels");

// Lit shader variants: each leaves out what an item does not need, since on a software
// rasteriser every instruction is paid for per pixel.
constexpr unsigned kShadowed = 1;  // receives the shadow caster's shadow
// These bits are combined into the index of a variant in lit_, so each flag needs a bit of its
// own.
constexpr unsigned kTextured = 2;  // samples a texture
constexpr unsigned kCutout = 4;    // discards transparent pixels (blended or textured); the others keep early depth tests

// Colours are used as authored (no gamma conversion), like the 2D layers drawn over them.
// Light: a sky/ground hemisphere for ambient, Lambert plus a small Blinn-Phong highlight per
// directional light, the first light filtered by the shadow map; then linear distance fog.
// With VERTEX_LIGHTING the lights are summed per vertex into what the shadow caster adds and
// the rest, and each pixel only looks up its shadow and fog.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in float aTint;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uColor;
uniform vec3 uCameraPosition;
#ifdef VERTEX_LIGHTING
uniform vec2 uFogRange;
out float vFog;
#else
out vec3 vToEye;
#endif
#ifdef TEXTURED
out vec2 vUv;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
out vec3 vShadow;
#endif
#ifdef VERTEX_LIGHTING
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uTwoSided;
out vec3 vLit;
out vec3 vCasterLit;
out float vAlpha;
#else
out vec3 vNormal;
out vec4 vColor;
#endif
// x to the 40th by squaring: a software rasteriser's pow() is a long polynomial.
float highlight40(float x) {
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    return x16 * x16 * x8;
}

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = uNormalMatrix * aNormal;
    vec3 toEye = uCameraPosition - world.xyz;
#ifndef VERTEX_LIGHTING
    vToEye = toEye;
#endif
    // The material colour applies as far as the vertex's tint says.
    vec4 base = aColor * vec4(mix(vec3(1.0), uColor.rgb, aTint), uColor.a);
#ifdef TEXTURED
    vUv = vec2(aUv.x, 1.0 - aUv.y);
#endif
#ifdef VERTEX_LIGHTING
    vec3 n = normalize(normal);
    // A mesh drawn from both sides is lit on the side seen.
    if (uTwoSided > 0.5 && dot(n, toEye) < 0.0) n = -n;
    vec3 v = normalize(toEye);
    vec3 lit = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) * base.rgb;
    vec3 casterLit = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l = uLightDirection[i];
        float nl = max(dot(n, -l), 0.0);
        vec3 h = normalize(v - l);
        vec3 c = uLightColor[i] * (base.rgb * nl + (nl > 0.0 ? highlight40(max(dot(n, h), 0.0)) * 0.12 : 0.0));
#ifdef SHADOWS
        if (i == 0) casterLit = c; else lit += c;
#else
        lit += c;
#endif
    }
    vLit = lit;
    vCasterLit = casterLit;
    vAlpha = base.a;
#else
    vNormal = normal;
    vColor = base;
#endif
#ifdef SHADOWS
    // Looked up a little off the surface, along its normal, so it does not shadow itself. The
    // map's projection is orthographic, so this is linear and can be interpolated.
    vShadow = (uShadowMatrix * vec4(world.xyz + normalize(normal) * uShadowNormalOffset, 1.0)).xyz * 0.5 + 0.5;
#ifdef VERTEX_LIGHTING
    vShadow.z -= 0.0002 + 0.0006 * (1.0 - max(dot(n, -uLightDirection[0]), 0.0));
#endif
#endif
    gl_Position = uViewProjection * world;
#ifdef VERTEX_LIGHTING
    // Fog by depth along the view rather than by distance: linear, so exact when interpolated
    // over large triangles too; only clamped per pixel.
    vFog = (gl_Position.w - uFogRange.x) / (uFogRange.y - uFogRange.x);
#endif
}
)";

// Has to be compiled with the same header as the vertex shader, because the defines decide which
// values pass between the two. Per pixel, the shadow bias grows from 0.0002 where the surface
// faces the light to 0.0008 where it is edge-on; with VERTEX_LIGHTING the vertex shader has
// already taken it off. The per-pixel path adds highlights after the texture, while the per-vertex
// path multiplies them by it, since they are already part of the summed light.
const char* const kLitFragment = R"(
#ifdef VERTEX_LIGHTING
in float vFog;
#else
in vec3 vToEye;
uniform vec2 uFogRange;  // m; without fog it starts out of reach
#endif
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
#endif
uniform vec3 uFogColor;
#ifdef VERTEX_LIGHTING
in vec3 vLit;
in vec3 vCasterLit;
in float vAlpha;
#else
in vec3 vNormal;
in vec4 vColor;
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
#endif
out vec4 fragColor;

float highlight40(float x) {
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    return x16 * x16 * x8;
}

#ifdef SHADOWS
// Each look-up compares four texels and blends them (the map filters linearly).
float shadowAt(vec3 p) {
#if SHADOW_TAPS >= 9
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, p + vec3(vec2(x, y) * uShadowTexel, 0.0));
    float s = sum / 9.0;
#elif SHADOW_TAPS >= 4
    // Half a texel each way: together a tent over three texels.
    float h = 0.5 * uShadowTexel;
    float s = 0.25 * (texture(uShadowMap, p + vec3(-h, -h, 0.0)) + texture(uShadowMap, p + vec3(h, -h, 0.0)) +
                      texture(uShadowMap, p + vec3(-h, h, 0.0)) + texture(uShadowMap, p + vec3(h, h, 0.0)));
#else
    float s = texture(uShadowMap, p);
#endif
    // Beyond the far side of the map: lit (its sides are lit by the border).
    return vShadow.z >= 1.0 ? 1.0 : s;
}
#endif

void main() {
#ifdef VERTEX_LIGHTING
#ifdef SHADOWS
    vec3 color = vLit + vCasterLit * shadowAt(vShadow);
#else
    vec3 color = vLit;
#endif
    float alpha = vAlpha;
#ifdef TEXTURED
    vec4 t = texture(uTexture, vUv);
    color *= t.rgb;
    alpha *= t.a;
#endif
#ifdef CUTOUT
    if (alpha < 0.004) discard;
#endif
#else
    vec4 base = vColor;
#ifdef TEXTURED
    base *= texture(uTexture, vUv);
#endif
#ifdef CUTOUT
    if (base.a < 0.004) discard;
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(vToEye);
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 highlight = vec3(0.0);
#ifdef SHADOWS
    // Outside the loop: a software rasteriser would run it, masked, for every light.
    float nl0 = max(dot(n, -uLightDirection[0]), 0.0);
    float shadow = shadowAt(vec3(vShadow.xy, vShadow.z - (0.0002 + 0.0006 * (1.0 - nl0))));
#else
    float shadow = 1.0;
#endif
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l = uLightDirection[i];
        float nl = max(dot(n, -l), 0.0);
        float s = i == 0 ? shadow : 1.0;
        light += uLightColor[i] * nl * s;
        vec3 h = normalize(v - l);
        highlight += uLightColor[i] * (nl > 0.0 ? highlight40(max(dot(n, h), 0.0)) * 0.12 * s : 0.0);
    }
    vec3 color = base.rgb * light + highlight;
    float alpha = base.a;
    float vFog = (length(vToEye) - uFogRange.x) / (uFogRange.y - uFogRange.x);
#endif
    fragColor = vec4(mix(color, uFogColor, clamp(vFog, 0.0, 1.0)), alpha);
}
)";

// Takes its position from location 0, as the lit shader does, so the same vertex data serves both
// passes.
const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// Depth is written without any output from here. Nothing is discarded either, so a caster with a
// partly transparent texture throws the shadow of its full shape.
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The six planes of a view volume (normals inward), from its clip matrix.
std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
    // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Each bound is a
    // sum or difference of two matrix rows: with an identity matrix r3 + r0 is (1, 0, 0, 1),
    // meaning x + 1 >= 0.
    const Vec4 r0 = glm::row(m, 0), r1 = glm::row(m, 1), r2 = glm::row(m, 2), r3 = glm::row(m, 3);
    std::array<Vec4, 6> p = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // Dividing all four numbers by the normal's length makes the plane equation a distance in
    // metres, which sphereVisible() compares with a radius.
    for (Vec4& q : p) q /= glm::length(Vec3(q));
    return p;
}

bool sphereVisible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
    // Rejects a sphere only when it lies wholly behind one plane: at distance -3 a radius of 2 is
    // culled and a radius of 4 is kept. A sphere just outside a corner can still pass, which costs
    // a draw but loses nothing.
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// The version line has to come first in GLSL, so the lit sources have none and get it here. A
// shadowed cutout variant in the full profile gets SHADOWS, SHADOW_TAPS 9 and CUTOUT.
std::string litHeader(unsigned features, const QualityProfile& profile) {
    std::string s = "#version 330 core\n";
    if (!profile.perPixelLighting) s += "#define VERTEX_LIGHTING\n";
    if (features & kShadowed) s += "#define SHADOWS\n#define SHADOW_TAPS " + std::to_string(profile.shadowTaps) + "\n";
    if (features & kTextured) s += "#define TEXTURED\n";
    if (features & kCutout) s += "#define CUTOUT\n";
    return s;
}

} // namespace

Renderer::Renderer(Runtime& runtime, RendererSettings settings) : runtime_(runtime), settings_(settings) {
    // glGetString gives null on an error. The name then becomes "unknown", which matches no
    // software rasteriser, so the automatic choice is the full profile.
    const auto* glName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = glName ? glName : "unknown";
    profile_ = qualityProfile(settings_.quality, rendererName);
    runtime_.log().info("renderer: " + rendererName + ", " + describe(profile_));
    poses_ = std::make_unique<DrawPoses>();
    // From here on the order counts: the targets take their sizes from profile_, and the overlay
    // is handed the texture cache, which must exist by then.
    target_ = std::make_unique<FrameTarget>(profile_.msaaSamples, profile_.drawIntoWindow);
    shadowMap_ = std::make_unique<ShadowMap>(profile_.shadowMapSize);
    textures_ = std::make_unique<TextureCache>(runtime_.settings().assetDir, runtime_.log());
    overlay_ = std::make_unique<OverlayPainter>(*textures_, runtime_.log());
    depthProgram_ = std::make_unique<GlProgram>(kDepthVertex, kDepthFragment, "shadow depth");
    depthModel_ = depthProgram_->uniform("uModel");
    depthViewProjection_ = depthProgram_->uniform("uViewProjection");
    sky_ = std::make_unique<SkyDome>();
    batcher_ = std::make_unique<StaticBatcher>();
}

// Defaulted here, where the headers above make the pointed-to types complete, as std::unique_ptr
// needs to delete them.
Renderer::~Renderer() = default;

// Returns the variant for a set of feature bits, compiling it the first time it is asked for. The
// profile goes into the header and is not part of the index, so variants already built would not
// follow a later change of profile_.
Renderer::LitProgram& Renderer::litProgram(unsigned features) {
    LitProgram& lp = lit_[features];
    if (lp.program) return lp;
    const std::string header = litHeader(features, profile_);
    lp.program = std::make_unique<GlProgram>(header + kLitVertex, header + kLitFragment, "lit");
    GlProgram& p = *lp.program;
    p.use();
    // The samplers keep their units for the program's life: 0 for the surface texture and 1 for
    // the shadow map, the same units drawCamera() binds to. They must differ, since GL refuses to
    // draw with two sampler types on one unit.
    p.set("uTexture", 0);
    p.set("uShadowMap", 1);
    lp.model = p.uniform("uModel");
    lp.normalMatrix = p.uniform("uNormalMatrix");
    lp.viewProjection = p.uniform("uViewProjection");
    lp.shadowMatrix = p.uniform("uShadowMatrix");
    lp.shadowTexel = p.uniform("uShadowTexel");
    lp.shadowNormalOffset = p.uniform("uShadowNormalOffset");
    lp.color = p.uniform("uColor");
    lp.cameraPosition = p.uniform("uCameraPosition");
    lp.ambientSky = p.uniform("uAmbientSky");
    lp.ambientGround = p.uniform("uAmbientGround");
    lp.fogColor = p.uniform("uFogColor");
    lp.fogRange = p.uniform("uFogRange");
    lp.lightCount = p.uniform("uLightCount");
    // The location of element 0 is enough to upload the whole array in one call.
    lp.lightDirection = p.uniform("uLightDirection[0]");
    lp.lightColor = p.uniform("uLightColor[0]");
    lp.twoSided = p.uniform("uTwoSided");
    return lp;
}

// Finds the GPU copy of a renderer's shape, uploading it on first use. The result points into the
// cache and is kept in the frame's draw items; null means the name is unknown.
const Renderer::MeshLevels* Renderer::meshFor(const MeshRenderer& r) {
    // Inline geometry wins over the shape name. It is looked up by the mesh's address, so
    // renderers sharing one mesh share one upload.
    if (r.geometry) {
        const Mesh* key = r.geometry.mesh.get();
        // Entries of freed meshes are gone (collect()), so an address found is this mesh.
        auto it = inline_.find(key);
        if (it == inline_.end()) {
            MeshLevels levels;
            levels.owned[0] = std::make_unique<GpuMesh>(*r.geometry.mesh);
            levels.level[0] = levels.owned[0].get();
            levels.count = 1;
            levels.source = r.geometry.mesh;
            it = inline_.emplace(key, std::make_pair(std::weak_ptr<const Mesh>(r.geometry.mesh), std::move(levels))).first;
        }
        return &it->second.second;
    }
    auto it = builtin_.find(r.mesh);
    if (it == builtin_.end()) {
        if (!MeshLibrary::has(r.mesh)) return nullptr;
        MeshLevels levels;
        levels.count = MeshLibrary::hasDetailLevels(r.mesh) ? MeshLibrary::kDetailLevels : 1;
        for (size_t d = 0; d < static_cast<size_t>(levels.count); ++d) {
            levels.owned[d] = std::make_unique<GpuMesh>(MeshLibrary::build(r.mesh, static_cast<int>(d)));
            levels.level[d] = levels.owned[d].get();
        }
        if (levels.count == 1) levels.source = std::make_shared<const Mesh>(MeshLibrary::build(r.mesh));
        it = builtin_.emplace(r.mesh, std::move(levels)).first;
    }
    return &it->second;
}

// Fills the frame's two lists. items_ has one entry per drawable renderer and feeds the shadow
// pass; seen_ is what cameras draw, with merged batches standing in for the items they contain.
void Renderer::collect() {
    items_.clear();
    // Fixes the moment between physics steps for the frame, before the first pose is asked for.
    // drawCamera() takes its pose from the same object, so a camera riding on a body does not
    // jitter against it.
    poses_->begin(runtime_.physics().interpolationAlpha());
    // Inline meshes of objects that are gone (a scene was replaced) free their GPU buffers.
    std::erase_if(inline_, [](const auto& entry) { return entry.second.first.expired(); });
    for (MeshRenderer* r : runtime_.componentsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        const MeshLevels* levels = meshFor(*r);
        // An unknown shape or an empty mesh simply makes no item.
        if (!levels || levels->at(0).triangles() == 0) continue;
        const GpuMesh& mesh = levels->at(0);
        const Mat4 model = poses_->of(r->object());
        const Vec3 centre = (mesh.boundsMin() + mesh.boundsMax()) * 0.5f;
        // The lengths of the model matrix's first three columns are the scales along the object's
        // own axes.
        const Vec3 scales(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2])));
        const Vec3 sides = (mesh.boundsMax() - mesh.boundsMin()) * scales;
        // Two radii are kept. The culling radius is half the box's diagonal times the largest
        // scale: a unit cube scaled (2, 1, 1) gets 0.87 * 2 = 1.73, more than the 1.22 it needs
        // but never too small. The other is half the longest side, here 1, which is the outline
        // radius detailFor() judges round shapes by.
        items_.push_back(DrawItem{r, levels, model, Vec3(model * Vec4(centre, 1)),
                                  glm::length(mesh.boundsMax() - mesh.boundsMin()) * 0.5f * std::max({scales.x, scales.y, scales.z}),
                                  0.5f * std::max({sides.x, sides.y, sides.z}), r->color(),
                                  r->texture ? &r->texture : nullptr, r->castShadows, r->receiveShadows, r->doubleSided});
    }

    // Opaque, untextured shapes of one level that keep still are drawn merged (StaticBatcher.h);
    // large ones (the ground) are one draw anyway and would keep a batch from being culled.
    candidates_.clear();
    // Runs parallel to candidates_: entry c is the index in items_ of candidate c, so that the
    // batcher's answers can be carried back.
    candidateItem_.clear();
    for (unsigned i = 0; i < items_.size(); ++i) {
        const DrawItem& item = items_[i];
        // meshFor() sets source only on shapes with a single level, so this also keeps out those
        // that change detail with distance.
        if (item.transparent() || item.texture || !item.mesh->source || item.radius > StaticBatcher::kCell / 2) continue;
        candidates_.push_back(StaticBatcher::Candidate{item.renderer, item.mesh->source.get(), item.model, item.color,
                                                       item.receiveShadows, item.doubleSided});
        candidateItem_.push_back(i);
    }
    batcher_->update(candidates_, batched_);
    // Spreads the answers from candidates to items. With five items of which 1 and 4 are
    // candidates, answers of 1 and 0 mark only item 1, and seen_ starts with items 0, 2, 3 and 4.
    itemBatched_.assign(items_.size(), 0);
    for (size_t c = 0; c < candidateItem_.size(); ++c) itemBatched_[candidateItem_[c]] = batched_[c];
    seen_.clear();
    for (unsigned i = 0; i < items_.size(); ++i)
        if (!itemBatched_[i]) seen_.push_back(&items_[i]);
    const auto& batches = batcher_->batches();
    // Sized in full before the loop, because the draw items below keep pointers to the elements
    // and a later resize could move them.
    batchMeshes_.resize(batches.size());
    batchItems_.clear();
    for (size_t b = 0; b < batches.size(); ++b) {
        batchMeshes_[b].count = 1;
        batchMeshes_[b].level[0] = batches[b].mesh.get();
        // A batch is drawn with an identity matrix and white, its members' poses and colours being
        // merged into the mesh. It casts no shadow itself because its members are still in items_
        // and cast their own.
        batchItems_.push_back(DrawItem{nullptr, &batchMeshes_[b], Mat4(1), batches[b].centre, batches[b].radius,
                                       batches[b].radius, Color::white(), nullptr, false, batches[b].receiveShadows, batches[b].doubleSided});
    }
    // A separate loop, since pointers taken while batchItems_ was still growing could be left
    // dangling.
    for (const DrawItem& b : batchItems_) seen_.push_back(&b);
}

int Renderer::detailFor(const DrawItem& item, const Vec3& eye, float pixelsPerMetre) {
    // The outline's radius in pixels; each coarser level keeps it within about a pixel of the
    // round shape (16, 12 and 8 segments around).
    const float distance = glm::length(item.centre - eye);
    // With the eye inside the sphere the finest level is used, which also keeps a distance of zero
    // out of the division.
    if (distance <= item.radius) return 0;
    const float pixels = item.roundRadius * pixelsPerMetre / distance;
    // The limits follow from the gap between a circle and a polygon of n sides, r * (1 - cos(pi /
    // n)). For 16 sides and 52 pixels that is 52 * 0.019, about 1 pixel. A ball of radius 0.5 m at
    // 10 m with 1000 pixels per metre measures 50 pixels and gets level 1.
    return pixels > 52 ? 0 : pixels > 29 ? 1 : pixels > 13 ? 2 : 3;
}

// Draws the shadow map in two parts, so that still scenery is not redrawn each frame. Casters that
// have kept still long enough go into a cache that is reused until something in it changes; the
// rest are drawn each frame in a second pass. Without a main camera the map is centred on the
// origin.
void Renderer::drawShadows(const Camera* main, const Vec3& lightDirection) {
    constexpr int kDetail = 2;          // shadows are soft enough for the coarser shapes
    constexpr int kSettleFrames = 30;   // a caster this long in place goes into the cache
    constexpr int kRecacheFrames = 30;  // newly settled casters wait at most this long for it
    Vec3 focus(0);
    if (main) focus = main->transform().position() + main->transform().forward() * settings_.shadowFocusAhead;
    // aim() stands on the left so that it runs even when the cache is already known to be invalid.
    // When it returns true the cached depths no longer fit the map and are drawn again.
    bool recache = shadowMap_->aim(focus, lightDirection, settings_.shadowHalfExtent) || !cacheValid_;
    ++shadowFrame_;
    ++framesSinceCache_;

    // Which casters kept still: the same mesh at the same pose as last frame.
    bool settledWaiting = false;
    // Runs parallel to items_, with null for items that cast nothing. The pointers lead into
    // casters_ while the loop still adds entries, so that container must keep its elements in
    // place.
    casterOf_.assign(items_.size(), nullptr);
    for (unsigned i = 0; i < items_.size(); ++i) {
        const DrawItem& item = items_[i];
        if (!item.castShadows || item.transparent()) continue;
        const GpuMesh* mesh = &item.mesh->at(kDetail);
        CasterHistory& h = casters_[item.renderer];
        // The poses are compared exactly, so the slightest movement starts the count again.
        if (h.mesh == mesh && h.model == item.model) {
            ++h.still;
        } else {
            // Read before the history is overwritten: a cached caster that moved has to be taken
            // out of the cache, or its shadow would stay behind at the old place.
            recache |= h.cached;
            h = CasterHistory{item.model, mesh, 0, false, 0};
        }
        h.seen = shadowFrame_;
        // Settled but not yet in the cache; until it is redrawn this caster remains in the moving
        // pass.
        settledWaiting |= !h.cached && h.still >= kSettleFrames;
        casterOf_[i] = &h;
    }
    // A cached caster that is gone (destroyed, hidden, no longer casting) leaves its shadow there.
    std::erase_if(casters_, [&](auto& entry) {
        // Everything casterOf_ points to was stamped with this frame's number above, so only
        // entries that nothing points to are erased.
        if (entry.second.seen == shadowFrame_) return false;
        recache |= entry.second.cached;
        return true;
    });
    // Waiting gathers several newcomers into one redraw. A caster that settles 12 frames after the
    // last redraw waits 18 more, unless another reason redraws the cache sooner.
    recache |= settledWaiting && framesSinceCache_ >= kRecacheFrames;

    const auto planes = frustumPlanes(shadowMap_->viewProjection());
    depthProgram_->use();
    GlProgram::set(depthViewProjection_, shadowMap_->viewProjection());
    glDisable(GL_CULL_FACE);  // open meshes (planes, track pieces) cast from both sides
    // Draws the casters of one part, cached or moving. It goes by the cached flags, so they must
    // be up to date before it is called.
    auto drawCasters = [&](bool cached) {
        for (unsigned i = 0; i < items_.size(); ++i) {
            CasterHistory* h = casterOf_[i];
            if (!h || h->cached != cached) continue;
            const DrawItem& item = items_[i];
            if (!sphereVisible(planes, item.centre, item.radius)) continue;
            GlProgram::set(depthModel_, item.model);
            h->mesh->draw();
            ++stats_.drawCalls;
        }
    };
    if (recache) {
        // Any redraw takes in all casters settled by now, not only the one that caused it. The
        // flags are set before drawCasters() so that both passes divide the casters the same way,
        // each in exactly one.
        for (CasterHistory* h : casterOf_)
            if (h) h->cached = h->still >= kSettleFrames;
        shadowMap_->beginCache();
        drawCasters(true);
        shadowMap_->end();
        cacheValid_ = true;
        framesSinceCache_ = 0;
    }
    // If every caster is in the cache, the second pass is skipped and the cache is sampled as it
    // is.
    const bool moving = std::any_of(casterOf_.begin(), casterOf_.end(), [](const CasterHistory* h) { return h && !h->cached; });
    if (moving) {
        shadowMap_->beginMoving();
        drawCasters(false);
        shadowMap_->end();
    } else {
        shadowMap_->sampleCache();
    }
    // Tells drawCamera() that the map holds this frame's shadows; draw() clears it at the start of
    // each frame.
    shadowsDrawn_ = true;
}

// Draws one camera's view into its part of the target: clear, cull and sort, then sky, opaque
// meshes and blended ones. It expects collect() and the choice of lights to be done, and leaves
// depth writes on and the scissor test off for the next camera.
void Renderer::drawCamera(Camera& camera, const RenderLook& look) {
    const int sw = target_->width(), sh = target_->height();
    // The viewport is in fractions of the target: (0.5, 0, 0.5, 1) on 1280 x 720 gives x 640, y 0,
    // width 640 and height 720. The size is held to at least one pixel so that the aspect ratio
    // below never divides by zero.
    const int vx = static_cast<int>(camera.viewport.x * static_cast<float>(sw));
    const int vy = static_cast<int>(camera.viewport.y * static_cast<float>(sh));
    const int vw = std::max(1, static_cast<int>(camera.viewport.z * static_cast<float>(sw)));
    const int vh = std::max(1, static_cast<int>(camera.viewport.w * static_cast<float>(sh)));
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport but obeys the scissor box, so without this one camera's clear
    // would wipe the whole target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);

    // Where the camera is drawn: a camera mounted on an interpolated body moves with it.
    Mat4 pose = poses_->of(camera.object());
    // Takes the scale out of the axes, leaving the position alone. Otherwise a camera on a scaled
    // object would see the world scaled the other way.
    for (int i = 0; i < 3; ++i) pose[i] = Vec4(glm::normalize(Vec3(pose[i])), 0);
    const Mat4 view = glm::inverse(pose);
    const Mat4 viewProjection = camera.projectionMatrix(static_cast<float>(vw) / static_cast<float>(vh)) * view;
    const Vec3 eye = Vec3(pose[3]);
    // Only the sky uses this; the fixed direction gives it a sun when the scene has no light.
    const Vec3 sun = lights_.empty() ? glm::normalize(Vec3(0.3f, -1, 0.5f)) : lights_.front()->direction();
    // How many pixels one metre covers at a distance of one metre. A view 720 pixels high with a
    // 60 degree field gives 720 / 1.155, about 624, so at 10 m a metre covers about 62.
    const float pixelsPerMetre = static_cast<float>(vh) / (2 * std::tan(glm::radians(camera.fieldOfView) / 2));

    // "depth" keeps the picture drawn so far and lets this camera draw over it. "sky" needs no
    // colour clear as the sky is painted below, and a value not named here clears nothing.
    if (camera.clear == "sky" || camera.clear == "depth") {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (camera.clear == "color") {
        glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Per-camera uniforms, set on each lit variant the first time this pass uses it.
    ++cameraPass_;
    CameraUniforms& cu = cameraUniforms_;
    cu.viewProjection = viewProjection;
    cu.eye = eye;
    cu.look = &look;
    cu.lightCount = static_cast<int>(lights_.size());
    for (size_t i = 0; i < lights_.size(); ++i) {
        cu.lightDirection[i] = lights_[i]->direction();
        cu.lightColor[i] = rgb(lights_[i]->color) * lights_[i]->intensity;
    }
    // The first light is the only one that can cast, as draw() sorts casters to the front and the
    // shaders apply the shadow to light 0.
    const bool shadowed = shadowsDrawn_ && !lights_.empty() && lights_.front()->shadows;
    // Outside the map's box nothing is shadowed: those meshes skip the look-ups.
    const auto shadowPlanes = frustumPlanes(shadowMap_->viewProjection());
    // The shadow map stays on unit 1 for the whole pass. Unit 0 is made active again afterwards
    // because drawItem() binds surface textures to whichever unit is active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_->texture());
    glActiveTexture(GL_TEXTURE0);

    // Past the fog's end a mesh is all fog colour, which the sky behind it nearly is too; one
    // under half a pixel across is not seen.
    const float fogEnd = look.fog ? look.fogEnd : std::numeric_limits<float>::infinity();
    const auto planes = frustumPlanes(viewProjection);
    opaque_.clear();
    blended_.clear();
    for (unsigned i = 0; i < seen_.size(); ++i) {
        const DrawItem& item = *seen_[i];
        if (!sphereVisible(planes, item.centre, item.radius)) continue;
        const float distance = glm::length(item.centre - eye);
        // Measured to the nearest point of the sphere, so a large mesh that reaches out of the fog
        // is kept.
        if (distance - item.radius > fogEnd) continue;
        // Drops what has a projected radius under a quarter of a pixel. At 624 pixels per metre a
        // sphere of 0.05 m goes beyond about 125 m. The first test keeps anything the eye is
        // inside.
        if (distance > item.radius && item.radius * pixelsPerMetre < 0.25f * distance) continue;
        const int detail = detailFor(item, eye, pixelsPerMetre);
        // Opaque ones by their far side: large meshes that most others stand on (the ground,
        // the road) go after what stands on them, so the pixels they hide are not shaded twice.
        if (item.transparent())
            blended_.push_back(DrawRef{distance, i, detail});
        else
            opaque_.push_back(DrawRef{distance + item.radius, i, detail});
    }
    // Front to back saves shading hidden pixels; blended ones go back to front over them.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawRef& a, const DrawRef& b) { return a.order < b.order; });
    // Sorted by the distance of the centres, without the radius that opaque ones add.
    std::sort(blended_.begin(), blended_.end(), [](const DrawRef& a, const DrawRef& b) { return a.order > b.order; });

    // GL state as last set, so each draw changes only what differs.
    const LitProgram* current = nullptr;
    // Starting values that no real state has, so the first draw sets the culling and winding
    // whatever was left over from before.
    unsigned boundTexture = ~0u;
    int culling = -1, frontFace = -1;
    // Draws one item for both loops below. The remembered state carries over from the opaque to
    // the blended ones, so any GL call put between them must not change the program, texture,
    // culling or winding.
    auto drawItem = [&](const DrawRef& ref) {
        const DrawItem& item = *seen_[ref.item];
        const GpuMesh& mesh = item.mesh->at(ref.detail);
        // Zero stands for no texture, and such items are drawn with an untextured variant.
        const unsigned tex = item.texture ? textures_->get(item.texture->name) : 0;
        const bool inShadowMap = shadowed && item.receiveShadows && sphereVisible(shadowPlanes, item.centre, item.radius);
        // A texture always brings the cutout with it, since its pixels may be transparent. A
        // textured item in the shadow map gets 1 + 2 + 4 = 7, a plain opaque one outside it 0.
        const unsigned features = (inShadowMap ? kShadowed : 0) | (tex ? kTextured : 0) |
                                  (tex || item.transparent() ? kCutout : 0);
        LitProgram& lp = litProgram(features);
        if (&lp != current) {
            lp.program->use();
            current = &lp;
            // Uniforms stay with their program, so those shared by the whole pass are set once per
            // variant and camera rather than for each mesh.
            if (lp.cameraPass != cameraPass_) {
                lp.cameraPass = cameraPass_;
                GlProgram::set(lp.viewProjection, cu.viewProjection);
                GlProgram::set(lp.shadowMatrix, shadowMap_->viewProjection());
                // The size of one texel in texture coordinates, the step between the shader's
                // shadow taps.
                GlProgram::set(lp.shadowTexel, 1.0f / static_cast<float>(shadowMap_->size()));
                // About 1.5 texels of the map.
                GlProgram::set(lp.shadowNormalOffset, 3 * settings_.shadowHalfExtent / static_cast<float>(shadowMap_->size()));
                GlProgram::set(lp.cameraPosition, cu.eye);
                GlProgram::set(lp.ambientSky, rgb(cu.look->ambientColor));
                GlProgram::set(lp.ambientGround, rgb(cu.look->groundAmbient));
                GlProgram::set(lp.fogColor, rgb(cu.look->fogColor));
                // The shader takes (d - start) / (end - start): from 60 to 350 m, a point at 205 m
                // is half fogged. The added 0.01 keeps the divisor from being zero. Without fog
                // the range lies so far out that the result is about -1, which the shader clamps
                // to 0.
                GlProgram::set(lp.fogRange, cu.look->fog ? Vec2(cu.look->fogStart, std::max(cu.look->fogEnd, cu.look->fogStart + 0.01f))
                                                         : Vec2(1e30f, 2e30f));
                GlProgram::set(lp.lightCount, cu.lightCount);
                GlProgram::set(lp.lightDirection, cu.lightDirection.data(), cu.lightCount);
                GlProgram::set(lp.lightColor, cu.lightColor.data(), cu.lightCount);
            }
        }
        const Color& c = item.color;
        GlProgram::set(lp.model, item.model);
        // Keeps normals square to the surface under uneven scales: (2, 1, 1) scales normals by
        // (0.5, 1, 1). The shaders normalise the length.
        GlProgram::set(lp.normalMatrix, glm::inverseTranspose(glm::mat3(item.model)));
        GlProgram::set(lp.color, Vec4(c.r, c.g, c.b, c.a));
        // An untextured variant samples nothing, so the old texture can stay bound, ready for the
        // next item that uses it.
        if (tex && tex != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, tex);
            boundTexture = tex;
        }
        // A mirroring scale turns the winding around.
        const int front = glm::determinant(glm::mat3(item.model)) < 0 ? 1 : 0;
        // Meshes are wound clockwise by default. A scale of (-1, 1, 1) has determinant -1, which
        // makes counter-clockwise the front. This matters with culling off too, because the
        // per-pixel shader turns normals according to gl_FrontFacing.
        if (front != frontFace) {
            glFrontFace(front ? GL_CCW : GL_CW);
            frontFace = front;
        }
        const int cull = item.doubleSided || mesh.doubleSided() ? 0 : 1;
        // The per-vertex variants cannot ask which side of a face is seen, so they need this flag
        // to turn normals towards the eye.
        GlProgram::set(lp.twoSided, cull ? 0.0f : 1.0f);
        if (cull != culling) {
            if (cull)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            culling = cull;
        }
        mesh.draw();
        ++stats_.drawCalls;
        stats_.triangles += mesh.triangles();
    };
    if (camera.clear == "sky") {
        stats_.drawCalls += sky_->draw(viewProjection,
                                       SkyColors{rgb(look.skyColor), rgb(look.fogColor), rgb(look.fogColor) * 0.82f,
                                                 Vec3(1.0f, 0.96f, 0.85f)},
                                       sun);
    }
    // Set in full after the sky instead of relying on the state its drawing left.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (const DrawRef& ref : opaque_) drawItem(ref);
    glEnable(GL_BLEND);
    // Alpha is blended with a source factor of one so that an opaque target stays opaque: 0.5 over
    // 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended meshes are still hidden by opaque ones in front, but write no depth, so they cannot
    // block one another.
    glDepthMask(GL_FALSE);
    for (const DrawRef& ref : blended_) drawItem(ref);
    // Needed by the next camera too, as clearing the depth buffer has no effect while depth writes
    // are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    ++stats_.cameras;
}

// Draws the whole frame. The order matters: collect() supplies the shadow pass and the cameras,
// the lights are sorted before either uses them, and the shadow map is finished before the frame's
// target is begun.
void Renderer::draw() {
    stats_ = {};
    shadowsDrawn_ = false;
    const int w = runtime_.screenWidth(), h = runtime_.screenHeight();
    collect();

    cameras_.clear();
    for (Camera* c : runtime_.componentsOfType<Camera>())
        if (c->isActiveAndEnabled()) cameras_.push_back(c);
    // Lower depths are drawn first, so higher ones land on top. The stable sort keeps cameras of
    // equal depth in the order they were found, so they do not swap between frames.
    std::stable_sort(cameras_.begin(), cameras_.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    RenderLook look;
    bool haveSettings = false;
    for (RenderSettings* s : runtime_.componentsOfType<RenderSettings>())
        if (s->isActiveAndEnabled()) {
            look = s->look();
            haveSettings = true;
            break;
        }

    // Lights: the shadow caster first.
    lights_.clear();
    for (Light* l : runtime_.componentsOfType<Light>())
        if (l->isActiveAndEnabled()) lights_.push_back(l);
    // Done before the cut below, so that a caster late in the list is not lost: if only the fifth
    // of five lights casts, it moves to the front and the former fourth is dropped. Further
    // casters still give light, but without shadows.
    std::stable_partition(lights_.begin(), lights_.end(), [](Light* l) { return l->shadows; });
    if (static_cast<int>(lights_.size()) > kMaxLights) lights_.resize(kMaxLights);
    if (!lights_.empty() && lights_.front()->shadows && !cameras_.empty())
        drawShadows(Camera::main(runtime_), lights_.front()->direction());

    target_->begin(w, h);
    // glClear obeys both the scissor box and the depth mask, so neither may be left over from
    // earlier drawing.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // A first camera that fills the screen with sky leaves no pixel of the background showing.
    const bool skyEverywhere = !cameras_.empty() && cameras_.front()->clear == "sky" &&
                               cameras_.front()->viewport == Vec4(0, 0, 1, 1);
    // With render settings the sky colour fills whatever no camera covers; without them the first
    // camera's clear colour does.
    const Color background = cameras_.empty() || haveSettings ? look.skyColor : cameras_.front()->clearColor;
    glClearColor(background.r, background.g, background.b, 1);
    glClear(skyEverywhere ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    for (Camera* c : cameras_) {
        RenderLook camLook = look;
        // Without render settings a sky-clearing camera's clear colour is its sky.
        if (!haveSettings) camLook.skyColor = c->clearColor;
        drawCamera(*c, camLook);
    }

    // The last camera may have left the viewport on its own part of the screen, while the 2D
    // layers cover all of it.
    glViewport(0, 0, target_->width(), target_->height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    overlay_->begin(target_->width(), target_->height(), runtime_.time().unscaledDeltaTime);
    // The interface comes first and the GUI calls after it, so the latter appear on top where they
    // overlap.
    overlay_->drawUi(runtime_.ui().drawList());
    if (!runtime_.gui().hidden()) overlay_->drawGui(runtime_.gui().calls());
    overlay_->end();
    target_->present();
}

// Saves the frame last drawn, so draw() must have run before. Both failures are logged and return
// false.
bool Renderer::screenshot(const std::filesystem::path& file) const {
    const std::vector<uint8_t> pixels = target_->readPixels();
    if (pixels.empty()) {
        runtime_.log().error("screenshot " + file.string() + ": no frame has been drawn");
        return false;
    }
    // The last argument is the bytes per row: three per pixel, with no padding between rows.
    if (!stbi_write_png(file.string().c_str(), target_->width(), target_->height(), 3, pixels.data(),
                        target_->width() * 3)) {
        runtime_.log().error("screenshot " + file.string() + ": cannot be written");
        return false;
    }
    return true;
}

} // namespace engine
