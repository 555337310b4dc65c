#pragma once
// Where a frame differs from the last one drawn when only meshes changed (moved, turned,
// appeared or went) and all else is as it was: the screen, the cameras, lights and look, the UI,
// the GUI pass and the static batches. Then it is the pixels each changed mesh's bounds covered
// in the last frame and cover now, in every camera's viewport. A target that keeps its picture
// between frames (the window of a software rasteriser) need draw only those again: a still menu
// beside a turning bike costs what the bike costs.
//
// Meshes are told apart by their renderer; unchanged meshes cost a hash each. While the frame
// around the meshes changes (a camera moves) nothing per mesh is kept.
#include "engine/gl/DrawItem.h"
#include "engine/math/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine {

class DirtyRegion {
public:
    // Pixels from the bottom left; x1, y1 past the last.
    struct Rect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
        Rect joined(const Rect& o) const;
        Rect clipped(const Rect& o) const;
    };
    struct View {
        Mat4 viewProjection;
        Rect viewport;
        std::array<Vec4, 6> planes;  // of the frustum
        static View of(const Mat4& viewProjection, const Rect& viewport);
    };
    // Beyond this share of the frame the whole frame is drawn.
    static constexpr double kMostShare = 0.5;

    // `rest`: a fingerprint of all but the meshes; `items`: the meshes drawn this frame; `views`:
    // the cameras', in pixels of a `width` x `height` target. The region to draw again, or none
    // when the whole frame is to be drawn. Notes this frame as the last one drawn.
    std::optional<Rect> update(uint64_t rest, const std::vector<DrawItem>& items, const std::vector<View>& views,
                               int width, int height);
    // The next frame is drawn whole.
    void forget();

    // The pixels `item`'s bounding sphere may cover in `view`, with a pixel's margin.
    static Rect bounds(const DrawItem& item, const View& view);

private:
    struct Seen {
        uint64_t hash = 0;
        Rect rect;
        long long frame = 0;
    };
    uint64_t rest_ = 0;
    bool haveRest_ = false;
    bool known_ = false;  // seen_ holds the last frame drawn
    long long frame_ = 0;
    std::unordered_map<const MeshRenderer*, Seen> seen_;
};

}  // namespace engine
