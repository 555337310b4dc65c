/*
 * Gathers meshes on the CPU as world-space triangles and draws them in one call. Each frame goes
 * clear(), add() per mesh, then draw(), which leaves the lists as they are.
 */
#include "engine/gl/MovingBatch.h"

#include "engine/gl/GpuMesh.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>

#include <cstddef>

namespace engine {

MovingBatch::MovingBatch() = default;

void MovingBatch::createBuffers() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Stored in the vertex array, so draw() need not bind it again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    bindVertexLayout();
    glBindVertexArray(0);
}

MovingBatch::~MovingBatch() {
    if (!vao_) return;
    glDeleteBuffers(1, &ebo_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

// Keeps the vectors' capacity, so a steady scene stops allocating.
void MovingBatch::clear() {
    vertices_.clear();
    indices_.clear();
}

void MovingBatch::add(const Mesh& mesh, const Mat4& model, const Color& color) {
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    // Keeps normals perpendicular to their surface when the pose scales unevenly.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(model));
    const Vec3 tint(color.r, color.g, color.b);
    for (Vertex v : mesh.vertices) {
        v.position = Vec3(model * Vec4(v.position, 1));
        v.normal = glm::normalize(normalMatrix * v.normal);
        // At tint 0.5, a red of 0.2 multiplies the vertex's red by 0.6; alpha is multiplied in
        // full whatever the tint.
        v.color = Vec4(Vec3(v.color) * glm::mix(Vec3(1), tint, v.tint), v.color.w * color.a);
        // The colour is already in the vertex, so none of it is left to apply.
        v.tint = 0;
        vertices_.push_back(v);
    }
    // A mirroring pose turns the winding around; the batch is drawn unmirrored.
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    const auto& idx = mesh.indices;
    // Indices 0, 1, 2 become 0, 2, 1 when mirrored; an incomplete last triangle is dropped.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        indices_.push_back(base + idx[t]);
        indices_.push_back(base + (mirrored ? idx[t + 2] : idx[t + 1]));
        indices_.push_back(base + (mirrored ? idx[t + 1] : idx[t + 2]));
    }
}

// Buffers are made here on first use, so a batch that stays empty never touches GL.
void MovingBatch::draw() {
    if (indices_.empty()) return;
    if (!vao_) createBuffers();
    glBindVertexArray(vao_);
    // New storage each frame: the driver may still be reading last frame's.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)), indices_.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
}

}  // namespace engine
