// The scenery around the ride's circuit keeps the road clear: nothing that stands up (trees,
// boards, marshal posts, the pits) is on the road or within a metre of its edge, wherever the
// road pieces are. The tool that places it reads the road from the scene, so this catches a
// road moved without placing the scenery again.
#include "GameFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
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

struct Trackside : GameFixture {
    // The ride scene's road pieces: the circuit's outline.
    std::vector<RoadPiece> road() {
        std::vector<RoadPiece> out;
        const engine::SceneObject* pieces = rt->findPath("Track/Road");
        if (!pieces) return out;
        for (const engine::SceneObject* piece : pieces->transform().children()) {
            if (piece->name.rfind("road_", 0) != 0) continue;
            const engine::Transform& t = piece->transform();
            out.push_back({t.position(), t.rotation() * engine::Vec3(0, 0, 1), t.rotation() * engine::Vec3(1, 0, 0),
                           t.localScale().z / 2, t.localScale().x / 2});
        }
        return out;
    }
};

float distanceToSegment(const engine::Vec3& p, const engine::Vec3& a, const engine::Vec3& b) {
    const engine::Vec3 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

// The asphalt is one ribbon, a pair of edge vertices per station: it keeps the road's width,
// passes over the middle of every road piece, and its texture runs on by distance all the way
// round, so no repeat restarts where two pieces of a bend meet.
TEST_F(Trackside, TheAsphaltRunsOnAroundTheCircuitWithoutSeams) {
    load();
    const std::vector<RoadPiece> pieces = road();
    ASSERT_GT(pieces.size(), 10u);
    const engine::SceneObject* asphalt = rt->findPath("Trackside/Surface/asphalt");
    ASSERT_NE(asphalt, nullptr);
    const engine::MeshRenderer* r = asphalt->getComponent<engine::MeshRenderer>();
    ASSERT_TRUE(r && r->geometry);
    const std::vector<engine::Vertex>& v = r->geometry.mesh->vertices;
    ASSERT_GT(v.size(), 2 * pieces.size());
    ASSERT_EQ(v.size() % 2, 0u);
    std::vector<engine::Vec3> middle;
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
        EXPECT_NEAR(glm::length(v[k].position - v[k + 1].position), 2 * pieces[0].halfWidth, 0.1f)
            << "station " << k / 2;
        middle.push_back((v[k].position + v[k + 1].position) * 0.5f);
    }
    constexpr float kMetresPerRepeat = 24;
    for (size_t k = 1; k < middle.size(); ++k) {
        const float along = glm::length(middle[k] - middle[k - 1]);
        EXPECT_NEAR(v[2 * k].uv.y - v[2 * k - 2].uv.y, along / kMetresPerRepeat, 0.002f) << "station " << k;
    }
    EXPECT_LT(glm::length(middle.front() - middle.back()), 0.01f) << "the ribbon closes the lap";
    for (const RoadPiece& p : pieces) {
        float best = 1e9f;
        for (size_t k = 1; k < middle.size(); ++k)
            best = std::min(best, distanceToSegment(p.centre, middle[k - 1], middle[k]));
        EXPECT_LT(best, 0.3f) << "a road piece at (" << p.centre.x << ", " << p.centre.z
                              << ") is off the asphalt's middle";
    }
}

TEST_F(Trackside, StandingSceneryKeepsClearOfTheRoad) {
    load();
    const std::vector<RoadPiece> road = this->road();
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
    // The straw bales along the gravel beds' edges.
    for (const char* bed : {"Trackside/RunOff/north", "Trackside/RunOff/south"}) {
        const engine::SceneObject* g = rt->findPath(bed);
        ASSERT_NE(g, nullptr) << bed;
        for (const engine::SceneObject* o : g->transform().children()) {
            const float c = clearance(road, o->transform().position());
            EXPECT_GT(c, 1.0f) << bed << "/" << o->name << " stands " << c << " m from the road's edge";
            ++checked;
        }
    }
    EXPECT_GT(checked, 150);
}

}  // namespace
