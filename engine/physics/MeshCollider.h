#pragma once
// A static triangle mesh, for the ground and ramps. Triangles are index triples into `vertices`
// (local space, scaled with the object). On a rigid body it collides with other bodies' convex
// shapes only, and it adds no mass.
#include "engine/physics/Collider.h"

#include <vector>

namespace engine {

class MeshCollider : public Collider {
    WHEELIE_COMPONENT(MeshCollider)
public:
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    void setVertices(std::vector<Vec3> vertices);
    void setTriangles(std::vector<int> triangles);

    static void reflect(TypeBuilder<MeshCollider>& t);
    std::string validate() const override;

private:
    ColliderShape makeShape(const Vec3& scale) const override;
    ShapeMass massOf(const Vec3&) const override { return {}; }
    float extent() const override;

    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
};

}  // namespace engine
