/*
 * Turns vertex and index lists into a Bullet triangle mesh shape. The setters store the lists and
 * call changed(); makeShape() copies them, scaled, into a shape together with the mesh data it
 * reads.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/physics/BulletMath.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

// Replacing both lists together gives one changed() call, with no moment at which the new indices
// refer to the old vertices.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    changed();
}

void MeshCollider::setVertices(std::vector<Vec3> vertices) {
    // The triangles stay as they were, so after a switch to a shorter list some may point past its
    // end; makeShape() skips those.
    vertices_ = std::move(vertices);
    changed();
}

void MeshCollider::setTriangles(std::vector<int> triangles) {
    triangles_ = std::move(triangles);
    changed();
}

ColliderShape MeshCollider::makeShape(const Vec3& scale) const {
    ColliderShape out;
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    const int n = static_cast<int>(vertices_.size());
    // The scale is baked into the vertices; bad triangles are skipped (validate() reports them).
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        // The loop bound drops an incomplete last triple: with 7 indices it runs for i = 0 and 3,
        // and the seventh is ignored.
        const int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const auto vertex = [&](int k) { return toBt(vertices_[static_cast<size_t>(k)] * scale); };
        mesh->addTriangle(vertex(a), vertex(b), vertex(c), false);
    }
    if (mesh->getNumTriangles() == 0) {
        // Bullet cannot build a tree of nothing; an empty compound touches nothing.
        out.shape = std::make_unique<btCompoundShape>();
        return out;
    }
    out.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    // Bullet's tree shape keeps only a pointer to the mesh, so the mesh is handed over with the
    // shape and must live as long as it does.
    out.mesh = std::move(mesh);
    return out;
}

float MeshCollider::extent() const {
    float out = 0;
    // The result is the largest absolute coordinate, before scaling; (1, -4, 2) alone gives 4, and
    // no vertices give 0.
    for (const Vec3& v : vertices_) out = std::max({out, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    return out;
}

std::string MeshCollider::validate() const {
    if (std::string problem = Collider::validate(); !problem.empty()) return problem;
    if (triangles_.size() % 3 != 0) return "MeshCollider.triangles must hold whole triangles (3 indices each)";
    for (int i : triangles_)
        if (i < 0 || i >= static_cast<int>(vertices_.size()))
            return "MeshCollider.triangles has index " + std::to_string(i) + " outside the " +
                   std::to_string(vertices_.size()) + " vertices";
    return {};
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
    reflectCommon(t);
    t.accessor<std::vector<Vec3>>(
         "vertices", [](const MeshCollider& c) { return c.vertices(); },
         [](MeshCollider& c, const std::vector<Vec3>& v) { c.setVertices(v); })
        .accessor<std::vector<int>>(
            "triangles", [](const MeshCollider& c) { return c.triangles(); },
            [](MeshCollider& c, const std::vector<int>& v) { c.setTriangles(v); });
}

}  // namespace engine
