// The bikes' wheel shape, which the game adds to the runtime's shapes as "wheel".
#include "WheelMesh.h"
#include "engine/render/MeshLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(WheelMesh, FillsItsBoxAndOnlyTheMetalTakesTheMaterialColourAtEveryLevel) {
    engine::MeshLibrary library;
    registerGameShapes(library);
    ASSERT_TRUE(library.hasDetailLevels("wheel"));
    size_t finer = SIZE_MAX;
    for (int level = 0; level < engine::MeshLibrary::kDetailLevels; ++level) {
        SCOPED_TRACE(level);
        const engine::Mesh m = library.build("wheel", level);
        ASSERT_FALSE(m.indices.empty());
        engine::Vec3 lo(1e9f), hi(-1e9f);
        size_t tinted = 0, tyre = 0;
        for (const engine::Vertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            tinted += v.tint == 1;
            tyre += v.tint == 0 && v.color.x < 0.15f;
        }
        // Diameter 1 about the x axis, 0.22 wide; the coarsest level's tread is a little inside.
        EXPECT_NEAR(hi.x - lo.x, 0.22f, 1e-3f);
        EXPECT_NEAR(hi.y, 0.5f, level == 0 ? 1e-3f : 0.02f);
        EXPECT_NEAR(lo.z, -0.5f, 0.02f);
        EXPECT_GT(tinted, 0u);
        EXPECT_GT(tyre, m.vertices.size() / 4);
        EXPECT_LT(m.vertices.size(), finer) << "each level is coarser than the one before";
        finer = m.vertices.size();
    }
}

}  // namespace
