/*
 * Boils what a frame would show down to one 64-bit hash, so that changed() can tell a frame that
 * matches the one before it. One running hash takes the cameras, lights, look and UI first and the
 * meshes last, and its value between the two is handed out as well. Values count by position, so
 * the same items in another order are a change.
 */
#include "engine/gl/FrameSignature.h"

#include "engine/core/SceneObject.h"
#include "engine/gl/Fnv1a.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"

#include <array>

namespace engine {

namespace {

const std::string kNoTexture;  // the name hashed for a mesh without one, not copied per mesh

}  // namespace

void FrameSignature::hashAllButMeshes(Fnv1a& h, const Frame& f) {
    h.value(f.width);
    h.value(f.height);
    // Poses come from f.poses, so a camera carried by an interpolated body counts as moved.
    for (Camera* c : f.cameras) {
        h.matrix(f.poses.of(c->object()));
        h.value(std::array<float, 4>{c->fieldOfView, c->nearClip, c->farClip, c->depth});
        h.value(std::array<float, 4>{c->viewport.x, c->viewport.y, c->viewport.z, c->viewport.w});
        h.value(c->clear);
        h.color(c->clearColor);
    }
    for (const Light* l : f.lights) {
        const Vec3 d = l->direction();
        h.value(std::array<float, 3>{d.x, d.y, d.z});
        h.color(l->color);
        h.value(l->intensity);
        h.value(l->shadows);
    }
    const RenderLook& look = f.look;
    for (const Color* c : {&look.skyColor, &look.ambientColor, &look.groundAmbient, &look.fogColor}) h.color(*c);
    h.value(look.fog);
    h.value(std::array<float, 3>{look.fogStart, look.fogEnd, look.cloudScale});
    h.text(look.clouds);
    h.value(f.ui.size());
    for (const UiDrawItem& u : f.ui) {
        h.value(u.kind);
        h.rect(u.rect);
        h.color(u.color);
        h.text(u.texture);
        h.value(u.fillAmount);
        h.value(u.fillMethod);
        h.text(u.text);
        h.value(u.fontSize);
        h.value(u.alignment);
    }
    // Hashed ahead of the calls so that a null list and an empty one differ.
    h.value(f.gui != nullptr);
    if (f.gui)
        for (const GuiCall& g : *f.gui) {
            h.value(g.kind);
            h.text(g.text);
            h.text(g.texture);
            h.rect(g.rect);
            h.color(g.color);
            h.value(g.fontSize);
            const GuiMatrix& m = g.transform;
            h.value(std::array<float, 6>{m.a, m.b, m.c, m.d, m.tx, m.ty});
        }
}

void FrameSignature::hashMesh(Fnv1a& h, const DrawItem& item) {
    // Only the pointer is hashed: another mesh object counts as a change, and no vertices are
    // read.
    h.value(item.mesh);
    h.matrix(item.model);
    h.color(item.color);
    h.text(item.texture ? item.texture->name : kNoTexture);
    h.value(std::array<bool, 3>{item.castShadows, item.receiveShadows, item.doubleSided});
    h.value(std::array<float, 3>{item.textureTile.x, item.textureTile.y, item.drawDistance});
}

uint64_t FrameSignature::of(const Frame& f, uint64_t* allButMeshes) {
    Fnv1a h;
    hashAllButMeshes(h, f);
    // Read before any mesh goes in: when only a bike has moved, this value repeats while the
    // returned one differs.
    if (allButMeshes) *allButMeshes = h.result();
    for (const DrawItem& item : f.items) hashMesh(h, item);
    return h.result();
}

bool FrameSignature::changed(const Frame& frame) {
    const uint64_t now = of(frame, &allButMeshes_);
    const bool same = known_ && now == last_;
    // Overwritten on each call, so asking twice about the same frame gives false the second time.
    last_ = now;
    known_ = true;
    return !same;
}

}  // namespace engine
