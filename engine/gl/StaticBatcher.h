#pragma once
// Merges meshes that keep still into a few large ones, so a scene of many small pieces (track
// blocks, kerbs, posts) costs a few draw calls instead of hundreds: on a software rasteriser each
// draw costs its setup on the main thread whatever its size.
//
// A candidate is an opaque mesh, untextured or with a surface texture tiled in metres; once it
// has kept the same pose, colour and look for a while it goes into the batch of its area of the
// ground (so batches are still culled) and kind (shadows received, sides drawn, texture, draw
// distance), with its pose, colour and texture coordinates baked into the vertices. When a
// batched mesh moves, changes or goes away, the batches are built again at once; meshes that
// settle wait a little so a stream of new ones (skid marks) does not rebuild every frame.
#include "engine/math/Color.h"
#include "engine/math/Types.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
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
        const TextureRef* texture = nullptr;  // null: none; else tiled by `textureTile`
        Vec2 textureTile{0, 0};               // m per repeat
        float drawDistance = 0;               // m; 0: no limit
    };
    struct Batch {
        std::unique_ptr<GpuMesh> mesh;
        Vec3 centre{0};  // world bounding sphere
        float radius = 0;
        bool receiveShadows = true;
        bool doubleSided = false;
        TextureRef texture;      // empty: none
        float drawDistance = 0;  // the members' (they share it)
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
        std::string texture;
        Vec2 textureTile{0, 0};
        float drawDistance = 0;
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

}  // namespace engine
