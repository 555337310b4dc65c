#include "engine/gl/DirtyRegion.h"

#include "engine/gl/FrameSignature.h"
#include "engine/render/ViewCulling.h"

#include <algorithm>
#include <cmath>

namespace engine {

DirtyRegion::Rect DirtyRegion::Rect::joined(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

DirtyRegion::Rect DirtyRegion::Rect::clipped(const Rect& o) const {
    const Rect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? Rect{} : r;
}

DirtyRegion::View DirtyRegion::View::of(const Mat4& viewProjection, const Rect& viewport) {
    return View{viewProjection, viewport, frustumPlanes(viewProjection)};
}

DirtyRegion::Rect DirtyRegion::bounds(const DrawItem& item, const View& view) {
    // Outside the view's frustum the camera pass does not draw it.
    if (!sphereVisible(view.planes, item.centre, item.radius)) return {};
    const Rect& vp = view.viewport;
    // The corners of the mesh's own box where it has one (tighter for long thin parts), else
    // of the box around its sphere.
    Mat4 toClip = view.viewProjection;
    Vec3 low = item.centre - Vec3(item.radius), high = item.centre + Vec3(item.radius);
    if (item.mesh && item.mesh->count > 0) {
        toClip = view.viewProjection * item.model;
        low = item.mesh->at(0).boundsMin();
        high = item.mesh->at(0).boundsMax();
    }
    float lx = 1, ly = 1, hx = -1, hy = -1;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
        const Vec4 clip = toClip * Vec4(p, 1);
        // A corner at or behind the eye: the bounds may cover any part of the view.
        if (!(clip.w > 1e-4f)) return vp;
        lx = std::min(lx, clip.x / clip.w), hx = std::max(hx, clip.x / clip.w);
        ly = std::min(ly, clip.y / clip.w), hy = std::max(hy, clip.y / clip.w);
    }
    const auto px = [&](float ndc, int origin, int size) {
        return static_cast<float>(origin) + (ndc * 0.5f + 0.5f) * static_cast<float>(size);
    };
    const auto down = [](float v) { return static_cast<int>(std::max(std::floor(v), -1e6f)) - 1; };
    const auto up = [](float v) { return static_cast<int>(std::min(std::ceil(v), 1e6f)) + 1; };
    const int w = vp.x1 - vp.x0, h = vp.y1 - vp.y0;
    return Rect{down(px(lx, vp.x0, w)), down(px(ly, vp.y0, h)), up(px(hx, vp.x0, w)), up(px(hy, vp.y0, h))}.clipped(vp);
}

void DirtyRegion::forget() {
    known_ = false;
    seen_.clear();
}

std::optional<DirtyRegion::Rect> DirtyRegion::update(uint64_t rest, const std::vector<DrawItem>& items,
                                                     const std::vector<View>& views, int width, int height) {
    // Around a moving camera nothing is kept; the first frame of a still one is drawn whole.
    if (!haveRest_ || rest != rest_) {
        rest_ = rest;
        haveRest_ = true;
        forget();
        return std::nullopt;
    }
    const bool comparable = known_;
    ++frame_;
    Rect region;
    for (const DrawItem& item : items) {
        Fnv1a h;
        FrameSignature::hashMesh(h, item);
        const uint64_t hash = h.result();
        auto [it, added] = seen_.try_emplace(item.renderer);
        Seen& s = it->second;
        if (added || s.hash != hash) {
            Rect now;
            for (const View& v : views) now = now.joined(bounds(item, v));
            region = region.joined(s.rect).joined(now);
            s.hash = hash;
            s.rect = now;
        }
        s.frame = frame_;
    }
    // Meshes gone since the last frame drawn leave their pixels to be drawn again.
    std::erase_if(seen_, [&](auto& entry) {
        if (entry.second.frame == frame_) return false;
        region = region.joined(entry.second.rect);
        return true;
    });
    known_ = true;
    if (!comparable) return std::nullopt;
    if (static_cast<double>(region.area()) > kMostShare * static_cast<double>(width) * static_cast<double>(height))
        return std::nullopt;
    return region;
}

}  // namespace engine
