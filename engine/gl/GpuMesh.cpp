/*
 * Copies a mesh into GPU buffers once and keeps only its index count, sidedness and bounds on the
 * CPU. The vertex array remembers the buffers and layout, so draw() has to bind nothing else.
 */
#include "engine/gl/GpuMesh.h"

#include <epoxy/gl.h>

#include <cstddef>

namespace engine {

// Each attribute remembers the array buffer bound at this moment, so both it and the vertex array
// must be bound beforehand.
void bindVertexLayout() {
    const auto attrib = [](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(Vertex, position));
    attrib(1, 3, offsetof(Vertex, normal));
    attrib(2, 4, offsetof(Vertex, color));
    attrib(3, 2, offsetof(Vertex, uv));
    attrib(4, 1, offsetof(Vertex, tint));
}

GpuMesh::GpuMesh(const Mesh& mesh) : count_(static_cast<int>(mesh.indices.size())), doubleSided_(mesh.doubleSided) {
    // Starting from zero would pull the origin into the box of a mesh that lies away from it. A
    // mesh without vertices keeps zero bounds.
    if (!mesh.vertices.empty()) min_ = max_ = mesh.vertices.front().position;
    for (const Vertex& v : mesh.vertices) {
        min_ = glm::min(min_, v.position);
        max_ = glm::max(max_, v.position);
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    // This binding is stored in the vertex array, so it must happen while vao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    bindVertexLayout();
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    glDeleteBuffers(1, &ebo_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void GpuMesh::draw() const {
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace engine
