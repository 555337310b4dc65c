#pragma once
// Merges meshes that keep still into a few large ones, so a scene of many small pieces (track
// blocks, kerbs, posts) costs a few draw calls instead of hundreds: on a software rasteriser each
// draw costs its setup on the main thread whatever its size.
//
// A candidate is an opaque, untextured mesh; once it has kept the same pose, colour and look for
// a while it goes into the batch of its area of the ground (so batches are still culled) and
// kind (shadows received, sides drawn), with its pose and colour baked into the vertices. When a
// batched mesh moves, changes or goes away, the batches are built again at once; meshes that
// settle wait a little so a stream of new ones (skid marks) does not rebuild every frame.
#include "engine/math/Color.h"
#include "engine/math/Types.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

struct Mesh;
class GpuMesh;

class StaticBatcher {
public:
    struct Candidate {
        const void* key;   // the same for the same mesh renderer from frame to frame
        const Mesh* mesh;  // CPU-side shape, alive for the frame
        Mat4 model;
        Color color;
        bool receiveShadows = true;
        bool doubleSided = false;
    };
    struct Batch {
        std::unique_ptr<GpuMesh> mesh;
        Vec3 centre{0};  // world bounding sphere
        float radius = 0;
        bool receiveShadows = true;
        bool doubleSided = false;
    };

    StaticBatcher();
    ~StaticBatcher();
    StaticBatcher(const StaticBatcher&) = delete;
    StaticBatcher& operator=(const StaticBatcher&) = delete;

    // This frame's candidates; `batched[i]` is set for those drawn by a batch. Needs a current
    // GL context when the batches are rebuilt.
    void update(const std::vector<Candidate>& candidates, std::vector<char>& batched);
    const std::vector<Batch>& batches() const { return batches_; }

    static constexpr int kSettleFrames = 30;  // unmoved this long: batched
    static constexpr float kCell = 60;        // m, side of the ground squares batches are split by

private:
    struct History {
        const Mesh* mesh = nullptr;
        Mat4 model{0};
        Color color;
        bool receiveShadows = true, doubleSided = false;
        int still = 0;
        bool batched = false;
        long long seen = 0;
    };
    void rebuild(const std::vector<Candidate>& candidates);

    std::unordered_map<const void*, History> history_;
    std::vector<Batch> batches_;
    long long frame_ = 0;
    int framesSinceBuild_ = 0;
};

} // namespace engine
