#include "engine/gl/Renderer.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/gl/CameraPass.h"
#include "engine/gl/Fnv1a.h"
#include "engine/gl/FrameTarget.h"
#include "engine/gl/GpuMesh.h"
#include "engine/gl/LitPrograms.h"
#include "engine/gl/MovingBatch.h"
#include "engine/gl/OverlayPainter.h"
#include "engine/gl/ShadowPass.h"
#include "engine/gl/SkyDome.h"
#include "engine/gl/TextureCache.h"
#include "engine/gui/Gui.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PngFile.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiSystem.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace engine {

namespace {

// Lights beyond this number are dropped in draw(), after the shadow caster has been moved to the
// front.
constexpr int kMaxLights = 4;
constexpr float kMaxShadowTexel = 0.04f;  // m
static_assert(MeshLibrary::kDetailLevels <= 4, "MeshLevels holds four levels");

// The shape kept on the CPU for merging while moving, when it is small enough.
std::shared_ptr<const Mesh> mergeable(std::shared_ptr<const Mesh> mesh) {
    return mesh && mesh->vertices.size() <= MovingBatch::kMaxVertices ? std::move(mesh) : nullptr;
}

}  // namespace

Renderer::Renderer(Runtime& runtime, RendererSettings settings) : runtime_(runtime), settings_(settings) {
    const auto* glName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = glName ? glName : "unknown";
    profile_ = qualityProfile(settings_.quality, rendererName);
    runtime_.log().info("renderer: " + rendererName + ", " + describe(profile_));
    poses_ = std::make_unique<DrawPoses>();
    target_ = std::make_unique<FrameTarget>(profile_.msaaSamples, profile_.drawIntoWindow);
    // Where the frame is drawn into the window (software rasterisers), the 3D pass has a target of
    // its own, stretched into the window: the window has no depth buffer (FrameTarget.h).
    if (profile_.drawIntoWindow) sceneTarget_ = std::make_unique<FrameTarget>(0, false);
    // Texels no larger than kMaxShadowTexel where the camera looks, so edges are not blocky: a
    // smaller map covers a smaller square.
    shadowHalfExtent_ =
        std::min(settings_.shadowHalfExtent, 0.5f * kMaxShadowTexel * static_cast<float>(profile_.shadowMapSize));
    shadows_ = std::make_unique<ShadowPass>(profile_.shadowMapSize, shadowHalfExtent_, settings_.shadowFocusAhead);
    textures_ = std::make_unique<TextureCache>(runtime_.settings().assetDir, runtime_.log(), profile_.maxTextureSize,
                                               profile_.blendMipLevels);
    overlay_ = std::make_unique<OverlayPainter>(*textures_, runtime_.log());
    programs_ = std::make_unique<LitPrograms>(profile_);
    sky_ = std::make_unique<SkyDome>();
    cameraPass_ = std::make_unique<CameraPass>(*programs_, *textures_, *sky_, *poses_);
    batcher_ = std::make_unique<StaticBatcher>();
}

Renderer::~Renderer() = default;

const MeshLevels* Renderer::meshFor(const MeshRenderer& r) {
    if (r.geometry) {
        const Mesh* key = r.geometry.mesh.get();
        // Entries of freed meshes are gone (collect()), so an address found is this mesh.
        auto it = inline_.find(key);
        if (it == inline_.end()) {
            MeshLevels levels;
            levels.owned[0] = std::make_unique<GpuMesh>(*r.geometry.mesh);
            levels.level[0] = levels.owned[0].get();
            levels.count = 1;
            // Borrowed, not owned: the entry goes once the mesh does (collect()), so the meshes
            // of a replaced scene and their buffers are freed with it.
            const std::shared_ptr<const Mesh> borrowed(std::shared_ptr<const Mesh>(), r.geometry.mesh.get());
            levels.source = borrowed;
            levels.shapes[0] = mergeable(borrowed);
            it = inline_.emplace(key, std::make_pair(std::weak_ptr<const Mesh>(r.geometry.mesh), std::move(levels)))
                     .first;
        }
        return &it->second.second;
    }
    auto it = builtin_.find(r.mesh);
    if (it == builtin_.end()) {
        const MeshLibrary& library = runtime_.system<MeshLibrary>();
        if (!library.has(r.mesh)) return nullptr;
        MeshLevels levels;
        levels.count = library.hasDetailLevels(r.mesh) ? MeshLibrary::kDetailLevels : 1;
        for (size_t d = 0; d < static_cast<size_t>(levels.count); ++d) {
            auto shape = std::make_shared<const Mesh>(library.build(r.mesh, static_cast<int>(d)));
            levels.owned[d] = std::make_unique<GpuMesh>(*shape);
            levels.level[d] = levels.owned[d].get();
            levels.shapes[d] = mergeable(shape);
            if (levels.count == 1) levels.source = std::move(shape);
        }
        it = builtin_.emplace(r.mesh, std::move(levels)).first;
    }
    return &it->second;
}

void Renderer::collect() {
    items_.clear();
    poses_->begin(runtime_.system<engine::PhysicsWorld>().interpolationAlpha());
    // Inline meshes of objects that are gone (a scene was replaced) free their GPU buffers.
    std::erase_if(inline_, [](const auto& entry) { return entry.second.first.expired(); });
    for (MeshRenderer* r : runtime_.componentsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        const MeshLevels* levels = meshFor(*r);
        if (!levels || levels->at(0).triangles() == 0) continue;
        const GpuMesh& mesh = levels->at(0);
        const Mat4 model = poses_->of(r->object());
        const Vec3 centre = (mesh.boundsMin() + mesh.boundsMax()) * 0.5f;
        const Vec3 scales(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2])));
        const Vec3 sides = (mesh.boundsMax() - mesh.boundsMin()) * scales;
        items_.push_back(
            DrawItem{r, levels, model, Vec3(model * Vec4(centre, 1)),
                     glm::length(mesh.boundsMax() - mesh.boundsMin()) * 0.5f * std::max({scales.x, scales.y, scales.z}),
                     0.5f * std::max({sides.x, sides.y, sides.z}), r->color(), r->texture ? &r->texture : nullptr,
                     r->castShadows, r->receiveShadows, r->doubleSided, r->textureTile, r->drawDistance});
    }

    // Opaque shapes of one level, untextured or tiled in metres, that keep still are drawn merged (StaticBatcher.h);
    // large ones (the ground) are one draw anyway and would keep a batch from being culled.
    candidates_.clear();
    candidateItem_.clear();
    for (unsigned i = 0; i < items_.size(); ++i) {
        const DrawItem& item = items_[i];
        const bool tiled = item.texture && item.textureTile.x > 0;
        if (item.transparent() || (item.texture && !tiled) || !item.mesh->source ||
            item.radius > StaticBatcher::kCell / 2)
            continue;
        candidates_.push_back(StaticBatcher::Candidate{item.renderer, item.mesh->source.get(), item.model, item.color,
                                                       item.receiveShadows, item.doubleSided, item.texture,
                                                       item.textureTile, item.drawDistance});
        candidateItem_.push_back(i);
    }
    batcher_->update(candidates_, batched_);
    itemBatched_.assign(items_.size(), 0);
    for (size_t c = 0; c < candidateItem_.size(); ++c) itemBatched_[candidateItem_[c]] = batched_[c];
    seen_.clear();
    for (unsigned i = 0; i < items_.size(); ++i)
        if (!itemBatched_[i]) seen_.push_back(&items_[i]);
    const auto& batches = batcher_->batches();
    batchMeshes_.resize(batches.size());
    batchItems_.clear();
    for (size_t b = 0; b < batches.size(); ++b) {
        batchMeshes_[b].count = 1;
        batchMeshes_[b].level[0] = batches[b].mesh.get();
        batchItems_.push_back(
            DrawItem{nullptr, &batchMeshes_[b], Mat4(1), batches[b].centre, batches[b].radius, batches[b].radius,
                     Color::white(), batches[b].texture ? &batches[b].texture : nullptr, false,
                     batches[b].receiveShadows, batches[b].doubleSided, Vec2(0), batches[b].drawDistance});
    }
    for (const DrawItem& b : batchItems_) seen_.push_back(&b);
}

void Renderer::draw() {
    shadowsDrawn_ = false;
    const int w = runtime_.screenWidth(), h = runtime_.screenHeight();
    collect();
    const FrameSetup setup = gatherFrame();
    const Gui& gui = runtime_.system<engine::Gui>();
    drewFrame_ =
        signature_.changed({w, h, cameras_, *poses_, lights_, setup.look, items_,
                            runtime_.system<engine::UiSystem>().drawList(), gui.hidden() ? nullptr : &gui.calls()});
    if (!drewFrame_) return;
    const bool shadowed = !lights_.empty() && lights_.front()->shadows && !cameras_.empty();
    const std::optional<DirtyRegion::Rect> region = changedRegion(shadowed, w, h);
    if (region && region->empty()) {
        // What changed is out of every view: the window keeps its picture.
        drewFrame_ = false;
        return;
    }
    stats_ = {};
    if (shadowed) {
        shadows_->draw(items_, Camera::main(runtime_), lights_.front()->direction(), stats_);
        shadowsDrawn_ = true;
    }
    drawScene(setup, w, h, region);
    drawOverlay(w, h, region);
    // Text drawn at a size not baked yet is drawn right in the next frame.
    if (!overlay_->fontsBaked()) redrawNextFrame();
}

void Renderer::redrawNextFrame() {
    signature_.forget();
    dirty_.forget();
}

std::array<int, 2> Renderer::sceneSize(int w, int h) const {
    if (!sceneTarget_) return {w, h};
    return {std::max(1, static_cast<int>(static_cast<float>(w) * profile_.sceneScale + 0.5f)),
            std::max(1, static_cast<int>(static_cast<float>(h) * profile_.sceneScale + 0.5f))};
}

std::optional<DirtyRegion::Rect> Renderer::changedRegion(bool shadowed, int w, int h) {
    // Only a window that keeps its picture (software rasterisers) is drawn in part; a moving
    // shadow falls outside its caster's bounds.
    if (!sceneTarget_ || shadowed || !settings_.partialFrames) {
        dirty_.forget();
        return std::nullopt;
    }
    const auto [sw, sh] = sceneSize(w, h);
    Fnv1a rest;
    rest.value(signature_.allButMeshes());
    for (const auto& b : batcher_->batches()) rest.value(b.mesh.get());
    views_.clear();
    for (Camera* c : cameras_) {
        const auto [vx, vy, vw, vh] = CameraPass::viewportPixels(*c, sw, sh);
        views_.push_back(
            DirtyRegion::View::of(CameraPass::viewProjection(*c, *poses_, vw, vh), {vx, vy, vx + vw, vy + vh}));
    }
    return dirty_.update(rest.result(), items_, views_, sw, sh);
}

Renderer::FrameSetup Renderer::gatherFrame() {
    cameras_.clear();
    for (Camera* c : runtime_.componentsOfType<Camera>())
        if (c->isActiveAndEnabled()) cameras_.push_back(c);
    std::stable_sort(cameras_.begin(), cameras_.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    FrameSetup setup;
    for (RenderSettings* s : runtime_.componentsOfType<RenderSettings>())
        if (s->isActiveAndEnabled()) {
            setup.look = s->look();
            setup.haveSettings = true;
            break;
        }

    // Lights: the shadow caster first.
    lights_.clear();
    for (Light* l : runtime_.componentsOfType<Light>())
        if (l->isActiveAndEnabled()) lights_.push_back(l);
    std::stable_partition(lights_.begin(), lights_.end(), [](Light* l) { return l->shadows; });
    if (static_cast<int>(lights_.size()) > kMaxLights) lights_.resize(kMaxLights);
    return setup;
}

void Renderer::drawScene(const FrameSetup& setup, int w, int h, const std::optional<DirtyRegion::Rect>& region) {
    // The 3D pass, smaller than the window when the profile says so; the overlay is drawn at
    // the window's size over it.
    FrameTarget& scene = sceneTarget_ ? *sceneTarget_ : *target_;
    const auto [sw, sh] = sceneSize(w, h);
    scene.begin(sw, sh);
    std::optional<std::array<int, 4>> clip;
    if (region) clip = std::array<int, 4>{region->x0, region->y0, region->x1 - region->x0, region->y1 - region->y0};
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        glScissor((*clip)[0], (*clip)[1], (*clip)[2], (*clip)[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    // Cameras that fill the screen with sky or colour leave no pixel of the background showing.
    const bool filled = camerasFillFrame(scene.width(), scene.height());
    const Color background =
        cameras_.empty() || setup.haveSettings ? setup.look.skyColor : cameras_.front()->clearColor;
    glClearColor(background.r, background.g, background.b, 1);
    glClear(filled ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The 3D pass's own target keeps its pixels between frames, so a camera's may be kept (CameraPass.h)
    // while the target keeps its size, nothing cleared them and no other camera draws over them.
    const bool keepable = sceneTarget_ && filled && scene.width() == keptWidth_ && scene.height() == keptHeight_;
    keptWidth_ = scene.width();
    keptHeight_ = scene.height();
    cameraPass_->beginFrame();
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    const CameraPassFrame frame{seen_,
                                lights_,
                                shadows_->map(),
                                shadowsDrawn_,
                                shadowHalfExtent_,
                                scene.width(),
                                scene.height(),
                                profile_.drawDistanceScale,
                                clip};
    for (Camera* c : cameras_) {
        RenderLook camLook = setup.look;
        // Without render settings a sky-clearing camera's clear colour is its sky.
        if (!setup.haveSettings) camLook.skyColor = c->clearColor;
        cameraPass_->draw(*c, camLook, frame, stats_,
                          keepable && !overlapsOtherCamera(*c, scene.width(), scene.height()));
    }
}

void Renderer::drawOverlay(int w, int h, const std::optional<DirtyRegion::Rect>& region) {
    // The scene's region in the window's pixels, a pixel wider for the stretch's rounding.
    std::optional<std::array<int, 4>> clip;
    if (region && sceneTarget_) {
        const int sw = sceneTarget_->width(), sh = sceneTarget_->height();
        const int x0 = std::max(0, region->x0 * w / sw - 1), y0 = std::max(0, region->y0 * h / sh - 1);
        const int x1 = std::min(w, (region->x1 * w + sw - 1) / sw + 1),
                  y1 = std::min(h, (region->y1 * h + sh - 1) / sh + 1);
        clip = std::array<int, 4>{x0, y0, x1 - x0, y1 - y0};
    }
    if (sceneTarget_) {
        glDisable(GL_SCISSOR_TEST);
        target_->begin(w, h);
        sceneTarget_->stretchIntoWindow(target_->width(), target_->height(), clip);
    }
    glViewport(0, 0, target_->width(), target_->height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    overlay_->begin(target_->width(), target_->height(), runtime_.time().unscaledDeltaTime);
    overlay_->drawUi(runtime_.system<engine::UiSystem>().drawList());
    if (!runtime_.system<engine::Gui>().hidden()) overlay_->drawGui(runtime_.system<engine::Gui>().calls());
    overlay_->end(clip);
    target_->present();
}

namespace {

// Rects are x, y, width and height. The strict comparisons mean that touching is not overlapping:
// 0 to 400 and 400 to 800 share an edge but no pixel.
bool overlap(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

}  // namespace

bool Renderer::camerasFillFrame(int width, int height) const {
    // The cells between the filling cameras' edges, each inside one of them; a few cameras at most.
    constexpr size_t kMaxCameras = 6;
    std::array<std::array<int, 4>, kMaxCameras> rects{};
    std::array<int, 2 * kMaxCameras + 2> xs{}, ys{};
    size_t count = 0;
    for (const Camera* c : cameras_) {
        if (c->clear != CameraClear::Sky && c->clear != CameraClear::Color) continue;
        if (count == kMaxCameras) return false;
        rects[count++] = CameraPass::viewportPixels(*c, width, height);
    }
    if (count == 0) return false;
    size_t edges = 0;
    xs[edges] = 0, ys[edges++] = 0;
    xs[edges] = width, ys[edges++] = height;
    for (size_t i = 0; i < count; ++i) {
        xs[edges] = std::clamp(rects[i][0], 0, width), ys[edges++] = std::clamp(rects[i][1], 0, height);
        xs[edges] = std::clamp(rects[i][0] + rects[i][2], 0, width),
        ys[edges++] = std::clamp(rects[i][1] + rects[i][3], 0, height);
    }
    std::sort(xs.begin(), xs.begin() + static_cast<long>(edges));
    std::sort(ys.begin(), ys.begin() + static_cast<long>(edges));
    for (size_t i = 0; i + 1 < edges; ++i)
        for (size_t j = 0; j + 1 < edges; ++j) {
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
            const std::array<int, 4> cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (std::none_of(rects.begin(), rects.begin() + static_cast<long>(count), [&](const auto& r) {
                    return r[0] <= cell[0] && r[1] <= cell[1] && cell[0] + cell[2] <= r[0] + r[2] &&
                           cell[1] + cell[3] <= r[1] + r[3];
                }))
                return false;
        }
    return true;
}

// Looks at cameras drawn before this one as well as after it, since either would change pixels
// that are meant to be kept.
bool Renderer::overlapsOtherCamera(const Camera& camera, int width, int height) const {
    const auto rect = CameraPass::viewportPixels(camera, width, height);
    return std::any_of(cameras_.begin(), cameras_.end(), [&](const Camera* other) {
        return other != &camera && overlap(rect, CameraPass::viewportPixels(*other, width, height));
    });
}

bool Renderer::screenshot(const std::filesystem::path& file) const {
    const std::vector<uint8_t> pixels = target_->readPixels();
    if (pixels.empty()) {
        runtime_.log().error("screenshot " + file.string() + ": no frame has been drawn");
        return false;
    }
    if (std::string why; !writePng(file, target_->width(), target_->height(), pixels, &why)) {
        runtime_.log().error("screenshot " + why);
        return false;
    }
    return true;
}

}  // namespace engine
