// The scenery around the ride's circuit keeps the road clear: nothing that stands up (trees,
// boards, marshal posts, the pits) is on the road or within a metre of its edge, wherever the
// road pieces are. The tool that places it reads the road from the scene, so this catches a
// road moved without placing the scenery again.
#include "GameFixture.h"

#include "engine/core/SceneObject.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

struct RoadPiece {
    engine::Vec3 centre, forward, right;
    float halfLength, halfWidth;
};

// m outside the nearest road piece's edge (negative: on the road).
float clearance(const std::vector<RoadPiece>& road, const engine::Vec3& p) {
    float best = 1e9f;
    for (const RoadPiece& r : road) {
        const engine::Vec3 d = p - r.centre;
        const float along = std::fabs(glm::dot(d, r.forward)) - r.halfLength;
        const float across = std::fabs(glm::dot(d, r.right)) - r.halfWidth;
        const float outside = std::hypot(std::max(along, 0.0f), std::max(across, 0.0f));
        best = std::min(best, outside > 0 ? outside : std::max(along, across));
    }
    return best;
}

struct Trackside : GameFixture {};

TEST_F(Trackside, StandingSceneryKeepsClearOfTheRoad) {
    load();
    std::vector<RoadPiece> road;
    const engine::SceneObject* pieces = rt->findPath("Track/Road");
    ASSERT_NE(pieces, nullptr);
    for (const engine::SceneObject* piece : pieces->transform().children()) {
        if (piece->name.rfind("road_", 0) != 0) continue;
        const engine::Transform& t = piece->transform();
        road.push_back({t.position(), t.rotation() * engine::Vec3(0, 0, 1), t.rotation() * engine::Vec3(1, 0, 0),
                        t.localScale().z / 2, t.localScale().x / 2});
    }
    ASSERT_GT(road.size(), 10u);
    int checked = 0;
    for (const char* group : {"Trees", "Boards", "Markers", "Marshals", "Pits"}) {
        const engine::SceneObject* g = rt->findPath(std::string("Trackside/") + group);
        ASSERT_NE(g, nullptr) << group;
        for (const engine::SceneObject* o : g->transform().children()) {
            if (o->name == "apron") continue;  // the pit lane's asphalt lies beside the road on purpose
            const float c = clearance(road, o->transform().position());
            EXPECT_GT(c, 1.0f) << group << "/" << o->name << " stands " << c << " m from the road's edge";
            ++checked;
        }
    }
    EXPECT_GT(checked, 150);
}

} // namespace
