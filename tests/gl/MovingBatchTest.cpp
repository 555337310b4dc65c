// Merging moving meshes on the CPU: what the lit program would have done with the pose and
// colour has to be in the merged vertices, so no GL context is needed to check it.
#include "engine/gl/MovingBatch.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// One triangle facing +z, its second vertex keeping its own colour (tint 0).
Mesh triangle() {
    Mesh m;
    m.vertices = {Vertex{{0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, {0, 0}, 1},
                  Vertex{{1, 0, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0}, 0},
                  Vertex{{0, 1, 0}, {0, 0, 1}, {1, 1, 1, 1}, {0, 1}, 0.5f}};
    m.indices = {0, 1, 2};
    return m;
}

Vec3 faceNormal(const MovingBatch& b, size_t first) {
    const auto& v = b.vertices();
    const auto& i = b.indices();
    const Vec3 a = v[i[first]].position, c = v[i[first + 1]].position, d = v[i[first + 2]].position;
    return glm::normalize(glm::cross(c - a, d - a));
}

TEST(MovingBatch, BakesPoseColourAndWindingOfEachMesh) {
    struct Case {
        const char* name;
        Mat4 model;
    };
    const Case cases[] = {
        {"moved and turned", glm::rotate(glm::translate(Mat4(1), Vec3(5, 0, -2)), glm::radians(90.0f), Vec3(0, 1, 0))},
        {"stretched", glm::scale(Mat4(1), Vec3(3, 1, 0.5f))},
        {"mirrored", glm::scale(Mat4(1), Vec3(-1, 1, 1))},
    };
    const Mesh tri = triangle();
    const Color red{1, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovingBatch batch;
        batch.add(tri, Mat4(1), red);  // a first mesh, so the second's indices must be offset
        batch.add(tri, c.model, red);
        ASSERT_EQ(batch.vertices().size(), 6u);
        ASSERT_EQ(batch.triangles(), 2);
        for (size_t k = 0; k < 3; ++k) {
            const Vertex& v = batch.vertices()[3 + k];
            EXPECT_LT(glm::length(v.position - Vec3(c.model * Vec4(tri.vertices[k].position, 1))), 1e-5f);
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-5f);
            EXPECT_EQ(v.tint, 0);
        }
        for (uint32_t i : {batch.indices()[3], batch.indices()[4], batch.indices()[5]}) EXPECT_GE(i, 3u);
        // The front stays the side the normals point to, mirrored or not.
        EXPECT_GT(glm::dot(faceNormal(batch, 3), batch.vertices()[3].normal), 0.99f);
        // Tint 1 takes the material colour, 0 keeps the vertex's, 0.5 is half way.
        EXPECT_EQ(batch.vertices()[3].color, Vec4(1, 0, 0, 1));
        EXPECT_EQ(batch.vertices()[4].color, Vec4(0.5f, 0.5f, 0.5f, 1));
        EXPECT_EQ(batch.vertices()[5].color, Vec4(1, 0.5f, 0.5f, 1));
    }
}

TEST(MovingBatch, ClearStartsTheNextFrameEmpty) {
    MovingBatch batch;
    batch.add(triangle(), Mat4(1), Color{1, 1, 1, 1});
    batch.clear();
    EXPECT_TRUE(batch.empty());
    batch.add(triangle(), Mat4(1), Color{1, 1, 1, 1});
    EXPECT_EQ(batch.indices().front(), 0u);
}

}  // namespace
