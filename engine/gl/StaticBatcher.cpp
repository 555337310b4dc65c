/*
 * Counts for how many frames each candidate has kept its pose and look, and bakes the settled ones
 * into shared world-space meshes. update() runs once a frame: it compares candidates with their
 * history, drops those no longer passed, calls rebuild() when needed and reports which ones a
 * batch draws. A batch keeps no link to its members, so a change to one of them means building all
 * batches again. The history's batched flag ties the two methods together: rebuild() sets it, and
 * update() reads it to see whether a change touches a batch.
 */
#include "engine/gl/StaticBatcher.h"

#include "engine/gl/GpuMesh.h"
#include "engine/render/Mesh.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <cmath>
#include <map>
#include <tuple>

namespace engine {

namespace {
const std::string kNoTexture;
}  // namespace

// Defined here, as the destructor is, because the batches' unique_ptr needs GpuMesh complete.
StaticBatcher::StaticBatcher() = default;
StaticBatcher::~StaticBatcher() = default;

void StaticBatcher::update(const std::vector<Candidate>& candidates, std::vector<char>& batched) {
    ++frame_;
    ++framesSinceBuild_;
    bool dirty = false, waiting = false;
    for (const Candidate& c : candidates) {
        History& h = history_[c.key];
        const std::string& texture = c.texture ? c.texture->name : kNoTexture;
        // Exact comparison: the slightest drift in the pose restarts the count. A key seen for the
        // first time has a null mesh in its history and so counts as changed.
        const bool same = h.mesh == c.mesh && h.model == c.model && h.color == c.color &&
                          h.receiveShadows == c.receiveShadows && h.doubleSided == c.doubleSided &&
                          h.texture == texture && h.textureTile == c.textureTile && h.drawDistance == c.drawDistance;
        if (same) {
            // The first sighting leaves 0, so an unchanged mesh reaches 30 on its 31st frame.
            ++h.still;
        } else {
            // Must be read before the history is overwritten, which clears the flag.
            dirty |= h.batched;
            h = History{
                c.mesh, c.model, c.color, c.receiveShadows, c.doubleSided, texture, c.textureTile, c.drawDistance,
                0,      false,   0};
        }
        h.seen = frame_;
        waiting |= !h.batched && h.still >= kSettleFrames;
    }
    // Gone this frame; if it was batched, its triangles are still in a batch and must be taken
    // out.
    std::erase_if(history_, [&](const auto& entry) {
        if (entry.second.seen == frame_) return false;
        dirty |= entry.second.batched;
        return true;
    });
    // A rebuild forced by a change also takes in whatever has settled by then and restarts the
    // wait for the rest.
    if (dirty || (waiting && framesSinceBuild_ >= kSettleFrames)) rebuild(candidates);
    batched.assign(candidates.size(), 0);
    for (size_t i = 0; i < candidates.size(); ++i) batched[i] = history_[candidates[i].key].batched ? 1 : 0;
}

void StaticBatcher::rebuild(const std::vector<Candidate>& candidates) {
    framesSinceBuild_ = 0;
    batches_.clear();
    // Group by kind and ground square; each group becomes one mesh in world space.
    using GroupKey = std::tuple<bool, bool, std::string, float, int, int>;
    std::map<GroupKey, std::vector<const Candidate*>> groups;
    for (const Candidate& c : candidates) {
        History& h = history_[c.key];
        // A mesh that has just changed has a count of 0 and drops out of the batches here.
        h.batched = h.still >= kSettleFrames;
        if (!h.batched) continue;
        // The pose's origin alone picks the square, so a mesh across a border stays whole.
        // Rounding down matters below zero: x = -10 falls in square -1, where a plain cast would
        // put it in 0.
        const Vec3 p = Vec3(c.model[3]);
        groups[{c.receiveShadows, c.doubleSided || c.mesh->doubleSided, h.texture, c.drawDistance,
                static_cast<int>(std::floor(p.x / kCell)), static_cast<int>(std::floor(p.z / kCell))}]
            .push_back(&c);
    }
    for (const auto& [key, members] : groups) {
        Mesh merged;
        for (const Candidate* c : members) {
            const size_t base = merged.vertices.size();
            // Keeps normals perpendicular to their faces under uneven scaling.
            const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(c->model));
            const Vec3 tint(c->color.r, c->color.g, c->color.b);
            const Vec3 scale(glm::length(Vec3(c->model[0])), glm::length(Vec3(c->model[1])),
                             glm::length(Vec3(c->model[2])));
            const bool tiled = c->texture && c->textureTile.x > 0;
            for (Vertex v : c->mesh->vertices) {
                // Works on the mesh's own position and normal, so it has to come before both are
                // moved to world space.
                if (tiled) v.uv = boxTextureUv(v.position, v.normal, scale, c->textureTile);
                v.position = Vec3(c->model * Vec4(v.position, 1));
                v.normal = glm::normalize(normalMatrix * v.normal);
                // The material colour, as far as the vertex's tint takes it, goes into the vertex.
                v.color = Vec4(Vec3(v.color) * glm::mix(Vec3(1), tint, v.tint), v.color.w);
                // The colour is now in the vertex; at tint 0 the same mix gives white, so it would
                // not be applied twice.
                v.tint = 0;
                merged.vertices.push_back(v);
            }
            // A mirroring pose turns the winding around; the batch is drawn unmirrored.
            const bool mirrored = glm::determinant(glm::mat3(c->model)) < 0;
            const auto& idx = c->mesh->indices;
            // Indices left over after the last full triangle are ignored.
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                const uint32_t a = static_cast<uint32_t>(base) + idx[t];
                const uint32_t b = static_cast<uint32_t>(base) + idx[t + 1];
                const uint32_t d = static_cast<uint32_t>(base) + idx[t + 2];
                merged.indices.push_back(a);
                merged.indices.push_back(mirrored ? d : b);
                merged.indices.push_back(mirrored ? b : d);
            }
        }
        merged.doubleSided = std::get<1>(key);
        Batch batch;
        batch.mesh = std::make_unique<GpuMesh>(merged);
        batch.centre = (batch.mesh->boundsMin() + batch.mesh->boundsMax()) * 0.5f;
        // Half the diagonal of the bounding box, already in world space: a box of 60 by 0 by 80 m
        // gives 50 m.
        batch.radius = glm::length(batch.mesh->boundsMax() - batch.mesh->boundsMin()) * 0.5f;
        batch.receiveShadows = std::get<0>(key);
        batch.doubleSided = std::get<1>(key);
        if (members.front()->texture) batch.texture = *members.front()->texture;
        batch.drawDistance = std::get<3>(key);
        batches_.push_back(std::move(batch));
    }
}

}  // namespace engine
