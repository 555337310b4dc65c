// The ride scene with the component index kept and plain: the same hooks in the same order, so
// the very same ride, and what is kept matches a plain walk at every frame.
#include "GameFixture.h"

#include "engine/core/Runtime.h"

#include <cstring>

namespace {

struct Pose {
    engine::Vec3 position;
    engine::Quat rotation;
};

std::vector<Pose> ride(bool plain) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    rt->loadSceneNow("GamePlay");
    rt->componentIndex().setPlain(plain);
    engine::Input& in = rt->system<engine::Input>();
    std::vector<Pose> poses;
    for (int frame = 0; frame < 400; ++frame) {
        in.setKey("W", frame > 20 && frame < 250);
        in.setKey("2", frame > 120 && frame < 200);
        in.setKey("D", frame > 260 && frame < 300);
        rt->frame(1.0f / 60);
        if (!plain) {
            EXPECT_EQ(rt->componentIndex().checkKept(), "") << "frame " << frame;
        }
        const engine::Transform& bike = rt->find("rigid_bike")->transform();
        poses.push_back({bike.position(), bike.rotation()});
    }
    return poses;
}

}  // namespace

TEST(PlainIndex, TheRideIsTheSameToTheBitWithTheIndexKeptOrPlain) {
    const std::vector<Pose> kept = ride(false), plain = ride(true);
    ASSERT_EQ(kept.size(), plain.size());
    EXPECT_GT(glm::distance(kept.front().position, kept.back().position), 5.0f) << "the bike went nowhere";
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(std::memcmp(&kept[i], &plain[i], sizeof(Pose)), 0) << "frame " << i;
}
