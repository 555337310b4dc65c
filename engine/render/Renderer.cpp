#include "engine/render/Renderer.h"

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
#include "engine/render/TextureCache.h"
#include "engine/ui/UiSystem.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <array>

namespace engine {

namespace {

constexpr int kMaxLights = 4;

const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in float aTint;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadow;
out float vTint;
uniform float uShadowNormalOffset;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    vUv = aUv;
    vTint = aTint;
    // Looked up a little off the surface, along its normal, so it does not shadow itself.
    vShadow = uShadowMatrix * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
    gl_Position = uViewProjection * world;
}
)";

// Colours are used as authored (no gamma conversion), like the 2D layers drawn over them.
// Light: a sky/ground hemisphere for ambient, Lambert plus a small Blinn-Phong highlight per
// directional light, the first light filtered by the shadow map; then linear distance fog.
const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadow;
in float vTint;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform float uShadowTexel;
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uFog;
out vec4 fragColor;

float shadowFactor(vec3 n, vec3 l) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    float slope = 1.0 - clamp(dot(n, -l), 0.0, 1.0);
    float bias = 0.0002 + 0.0006 * slope;
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
    return sum / 9.0;
}

void main() {
    vec4 material = vec4(mix(vec3(1.0), uColor.rgb, vTint), uColor.a);
    vec4 base = vColor * material * texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    if (base.a < 0.004) discard;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPosition - vWorld);
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 highlight = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l = uLightDirection[i];
        float nl = max(dot(n, -l), 0.0);
        float s = (i == 0 && uShadows == 1 && nl > 0.0) ? shadowFactor(n, l) : 1.0;
        light += uLightColor[i] * nl * s;
        vec3 h = normalize(v - l);
        highlight += uLightColor[i] * (nl > 0.0 ? pow(max(dot(n, h), 0.0), 40.0) * 0.12 * s : 0.0);
    }
    vec3 color = base.rgb * light + highlight;
    if (uFog == 1) {
        float d = length(uCameraPosition - vWorld);
        color = mix(color, uFogColor, clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0));
    }
    fragColor = vec4(color, base.a);
}
)";

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// A triangle over the whole viewport; each pixel finds its view ray and colours it by height:
// ground colour below the horizon, the fog colour at it, the sky colour overhead, and a sun.
const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 a = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = dir.y > 0.0 ? mix(uHorizon, uSky, pow(smoothstep(0.0, 0.7, dir.y), 0.6))
                         : mix(uHorizon, uGround, smoothstep(0.0, 0.08, -dir.y));
    float sun = max(dot(dir, -uSunDirection), 0.0);
    c += uSunColor * (pow(sun, 900.0) * 1.2 + pow(sun, 10.0) * 0.10);
    fragColor = vec4(c, 1.0);
}
)";

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The six planes of a view volume (normals inward), from its clip matrix.
std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
    const Vec4 r0 = glm::row(m, 0), r1 = glm::row(m, 1), r2 = glm::row(m, 2), r3 = glm::row(m, 3);
    std::array<Vec4, 6> p = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& q : p) q /= glm::length(Vec3(q));
    return p;
}

bool sphereVisible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// A world bounding sphere of a mesh under a model matrix.
std::pair<Vec3, float> boundingSphere(const GpuMesh& mesh, const Mat4& model) {
    const Vec3 centre = (mesh.boundsMin() + mesh.boundsMax()) * 0.5f;
    const float radius = glm::length(mesh.boundsMax() - mesh.boundsMin()) * 0.5f;
    const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    return {Vec3(model * Vec4(centre, 1)), radius * scale};
}

} // namespace

Renderer::Renderer(Runtime& runtime, RendererSettings settings) : runtime_(runtime), settings_(settings) {
    poses_ = std::make_unique<DrawPoses>();
    target_ = std::make_unique<FrameTarget>(settings_.msaaSamples);
    shadowMap_ = std::make_unique<ShadowMap>(settings_.shadowMapSize);
    textures_ = std::make_unique<TextureCache>(runtime_.settings().assetDir, runtime_.log());
    overlay_ = std::make_unique<OverlayPainter>(*textures_, runtime_.log());
    litProgram_ = std::make_unique<GlProgram>(kLitVertex, kLitFragment, "lit");
    depthProgram_ = std::make_unique<GlProgram>(kDepthVertex, kDepthFragment, "shadow depth");
    skyProgram_ = std::make_unique<GlProgram>(kSkyVertex, kSkyFragment, "sky");
    glGenVertexArrays(1, &emptyVao_);
    litProgram_->use();
    litProgram_->set("uTexture", 0);
    litProgram_->set("uShadowMap", 1);
}

Renderer::~Renderer() { glDeleteVertexArrays(1, &emptyVao_); }

const GpuMesh* Renderer::meshFor(const MeshRenderer& r) {
    if (r.geometry) {
        const Mesh* key = r.geometry.mesh.get();
        // Entries of freed meshes are gone (collect()), so an address found is this mesh.
        auto it = inline_.find(key);
        if (it == inline_.end())
            it = inline_.emplace(key, std::make_pair(std::weak_ptr<const Mesh>(r.geometry.mesh),
                                                     std::make_unique<GpuMesh>(*r.geometry.mesh)))
                     .first;
        return it->second.second.get();
    }
    auto it = builtin_.find(r.mesh);
    if (it == builtin_.end()) {
        if (!MeshLibrary::has(r.mesh)) return nullptr;
        it = builtin_.emplace(r.mesh, std::make_unique<GpuMesh>(MeshLibrary::build(r.mesh))).first;
    }
    return it->second.get();
}

void Renderer::collect() {
    items_.clear();
    poses_->begin(runtime_.physics().interpolationAlpha());
    // Inline meshes of objects that are gone (a scene was replaced) free their GPU buffers.
    std::erase_if(inline_, [](const auto& entry) { return entry.second.first.expired(); });
    for (MeshRenderer* r : runtime_.componentsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        const GpuMesh* mesh = meshFor(*r);
        if (!mesh || mesh->triangles() == 0) continue;
        items_.push_back(DrawItem{r, mesh, poses_->of(r->object()), 0});
    }
}

void Renderer::drawShadows(const Camera* main, const Vec3& lightDirection) {
    Vec3 focus(0);
    if (main) focus = main->transform().position() + main->transform().forward() * settings_.shadowFocusAhead;
    shadowMap_->begin(focus, lightDirection, settings_.shadowHalfExtent);
    const auto planes = frustumPlanes(shadowMap_->viewProjection());
    depthProgram_->use();
    depthProgram_->set("uViewProjection", shadowMap_->viewProjection());
    glDisable(GL_CULL_FACE);  // open meshes (planes, track pieces) cast from both sides
    for (const DrawItem& item : items_) {
        if (!item.renderer->castShadows || item.renderer->transparent()) continue;
        const auto [c, r] = boundingSphere(*item.mesh, item.model);
        if (!sphereVisible(planes, c, r)) continue;
        depthProgram_->set("uModel", item.model);
        item.mesh->draw();
        ++stats_.drawCalls;
    }
    shadowMap_->end();
    shadowsDrawn_ = true;
}

void Renderer::drawSky(const Mat4& viewProjection, const RenderLook& look, const Vec3& sunDirection) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    skyProgram_->use();
    skyProgram_->set("uInverseViewProjection", glm::inverse(viewProjection));
    skyProgram_->set("uSky", rgb(look.skyColor));
    skyProgram_->set("uHorizon", rgb(look.fogColor));
    skyProgram_->set("uGround", rgb(look.fogColor) * 0.82f);
    skyProgram_->set("uSunDirection", sunDirection);
    skyProgram_->set("uSunColor", Vec3(1.0f, 0.96f, 0.85f));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void Renderer::drawCamera(Camera& camera, const RenderLook& look) {
    const int sw = target_->width(), sh = target_->height();
    const int vx = static_cast<int>(camera.viewport.x * static_cast<float>(sw));
    const int vy = static_cast<int>(camera.viewport.y * static_cast<float>(sh));
    const int vw = std::max(1, static_cast<int>(camera.viewport.z * static_cast<float>(sw)));
    const int vh = std::max(1, static_cast<int>(camera.viewport.w * static_cast<float>(sh)));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);

    // Where the camera is drawn: a camera mounted on an interpolated body moves with it.
    Mat4 pose = poses_->of(camera.object());
    for (int i = 0; i < 3; ++i) pose[i] = Vec4(glm::normalize(Vec3(pose[i])), 0);
    const Mat4 view = glm::inverse(pose);
    const Mat4 viewProjection = camera.projectionMatrix(static_cast<float>(vw) / static_cast<float>(vh)) * view;
    const Vec3 eye = Vec3(pose[3]);

    // Lights: the shadow caster first.
    std::vector<Light*> lights;
    for (Light* l : runtime_.componentsOfType<Light>())
        if (l->isActiveAndEnabled()) lights.push_back(l);
    std::stable_partition(lights.begin(), lights.end(), [](Light* l) { return l->shadows; });
    if (static_cast<int>(lights.size()) > kMaxLights) lights.resize(kMaxLights);
    const Vec3 sun = lights.empty() ? glm::normalize(Vec3(0.3f, -1, 0.5f)) : lights.front()->direction();

    if (camera.clear == "sky") {
        glClear(GL_DEPTH_BUFFER_BIT);
        drawSky(viewProjection, look, sun);
    } else if (camera.clear == "color") {
        glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clear == "depth") {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    GlProgram& p = *litProgram_;
    p.use();
    p.set("uViewProjection", viewProjection);
    p.set("uShadowMatrix", shadowMap_->viewProjection());
    p.set("uShadowTexel", 1.0f / static_cast<float>(shadowMap_->size()));
    // About 1.5 texels of the map.
    p.set("uShadowNormalOffset", 3 * settings_.shadowHalfExtent / static_cast<float>(shadowMap_->size()));
    p.set("uCameraPosition", eye);
    p.set("uAmbientSky", rgb(look.ambientColor));
    p.set("uAmbientGround", rgb(look.groundAmbient));
    p.set("uFog", look.fog ? 1 : 0);
    p.set("uFogColor", rgb(look.fogColor));
    p.set("uFogRange", Vec2(look.fogStart, std::max(look.fogEnd, look.fogStart + 0.01f)));
    p.set("uLightCount", static_cast<int>(lights.size()));
    for (size_t i = 0; i < lights.size(); ++i) {
        const std::string idx = "[" + std::to_string(i) + "]";
        p.set(("uLightDirection" + idx).c_str(), lights[i]->direction());
        p.set(("uLightColor" + idx).c_str(), rgb(lights[i]->color) * lights[i]->intensity);
    }
    const bool shadowed = shadowsDrawn_ && !lights.empty() && lights.front()->shadows;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_->texture());
    glActiveTexture(GL_TEXTURE0);

    const auto planes = frustumPlanes(viewProjection);
    std::vector<DrawItem> opaque, blended;
    for (const DrawItem& item : items_) {
        const auto [c, r] = boundingSphere(*item.mesh, item.model);
        if (!sphereVisible(planes, c, r)) continue;
        DrawItem d = item;
        d.distance = glm::length(c - eye);
        (item.renderer->transparent() ? blended : opaque).push_back(d);
    }
    // Front to back saves shading hidden pixels; blended ones go back to front over them.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    std::sort(blended.begin(), blended.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

    auto drawItem = [&](const DrawItem& item) {
        const MeshRenderer& r = *item.renderer;
        const Color c = r.color();
        p.set("uModel", item.model);
        p.set("uNormalMatrix", glm::inverseTranspose(glm::mat3(item.model)));
        p.set("uColor", Vec4(c.r, c.g, c.b, c.a));
        p.set("uShadows", shadowed && r.receiveShadows ? 1 : 0);
        const unsigned tex = r.texture ? textures_->get(r.texture.name) : 0;
        glBindTexture(GL_TEXTURE_2D, tex ? tex : textures_->white());
        // A mirroring scale turns the winding around.
        const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0;
        glFrontFace(mirrored ? GL_CCW : GL_CW);
        if (r.doubleSided || item.mesh->doubleSided())
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        item.mesh->draw();
        ++stats_.drawCalls;
        stats_.triangles += item.mesh->triangles();
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    for (const DrawItem& item : opaque) drawItem(item);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem& item : blended) drawItem(item);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    ++stats_.cameras;
}

void Renderer::draw() {
    stats_ = {};
    shadowsDrawn_ = false;
    const int w = runtime_.screenWidth(), h = runtime_.screenHeight();
    collect();

    std::vector<Camera*> cameras;
    for (Camera* c : runtime_.componentsOfType<Camera>())
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    RenderLook look;
    bool haveSettings = false;
    for (RenderSettings* s : runtime_.componentsOfType<RenderSettings>())
        if (s->isActiveAndEnabled()) {
            look = s->look();
            haveSettings = true;
            break;
        }

    Light* caster = nullptr;
    for (Light* l : runtime_.componentsOfType<Light>())
        if (l->isActiveAndEnabled() && l->shadows) {
            caster = l;
            break;
        }
    if (caster && !cameras.empty()) drawShadows(Camera::main(runtime_), caster->direction());

    target_->begin(w, h);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color background = cameras.empty() || haveSettings ? look.skyColor : cameras.front()->clearColor;
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    for (Camera* c : cameras) {
        RenderLook camLook = look;
        // Without render settings a sky-clearing camera's clear colour is its sky.
        if (!haveSettings) camLook.skyColor = c->clearColor;
        drawCamera(*c, camLook);
    }

    glViewport(0, 0, target_->width(), target_->height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    overlay_->begin(target_->width(), target_->height(), runtime_.time().unscaledDeltaTime);
    overlay_->drawUi(runtime_.ui().drawList());
    overlay_->drawGui(runtime_.gui().calls());
    overlay_->end();
    target_->present();
}

bool Renderer::screenshot(const std::filesystem::path& file) const {
    const std::vector<uint8_t> pixels = target_->readPixels();
    if (pixels.empty()) {
        runtime_.log().error("screenshot " + file.string() + ": no frame has been drawn");
        return false;
    }
    if (!stbi_write_png(file.string().c_str(), target_->width(), target_->height(), 3, pixels.data(),
                        target_->width() * 3)) {
        runtime_.log().error("screenshot " + file.string() + ": cannot be written");
        return false;
    }
    return true;
}

} // namespace engine
