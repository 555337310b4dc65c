// Personal bests and the ghost: the longest distance of a level is stored as "BestDistance" +
// level, shown beside the target and on the level buttons, a new best says so on the panel that
// ends the level, and the ride that set it comes back as a translucent ghost without colliders.
#include "GameFixture.h"

#include "Scripts/GameManager.h"
#include "Scripts/Ghost.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/UiText.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Bests : GameFixture {
    fs::path dir = fs::temp_directory_path() / ("wheelie_bests_" + std::to_string(::getpid()));
    void SetUp() override {
        GameFixture::SetUp();
        fs::remove_all(dir);
    }
    void TearDown() override {
        GameFixture::TearDown();
        fs::remove_all(dir);
    }
    // A level ride with the progress in a file, as the game keeps it.
    void ride(int level = 0) {
        rt.reset();
        load();
        rt->system<engine::Store>() = engine::Store(dir / "progress.db", rt->log());
        rt->system<engine::Store>().setInt("Levelmode", 1);
        GameConstant::of(*rt).LevelSelection = level;
        frames(1, 50);
    }
    GameManager& gm() { return *GameManager::instance(*rt); }
    std::string text(const std::string& path) { return rt->findPath(path)->getComponent<engine::UiText>()->text; }
    bool shown(const std::string& path) { return rt->findPath(path)->activeInHierarchy(); }
    // Throttle, and `distance` put on the level's account, until the countdown runs out.
    void rideOutTheClock(float distance) {
        in().setAxisOverride("Vertical", 0.6f);
        frames(100, 50);
        gm().distanceSave = distance;
        for (int i = 0; i < 60 * 50 && gm().timerRunning(); ++i) frames(1, 50);
        ASSERT_FALSE(gm().timerRunning());
        frames(1, 50);
    }
};

const char* const kFailBest = "HUD/LevelFail_panel/LevelFail_panelCard/NewBest";
const char* const kWinBest = "HUD/levelComplete/levelCompleteCard/NewBest";
const char* const kHudBest = "HUD/GamePlay_panel/BestBox/BestDistance";

TEST_F(Bests, AFailedLevelStillSetsItsBestAndTheNextRideShowsItAndItsGhost) {
    ride();
    EXPECT_EQ(text(kHudBest), "BEST -");
    EXPECT_FALSE(rt->system<engine::Store>().hasKey("BestDistance0"));
    rideOutTheClock(42.4f);
    ASSERT_TRUE(shown("HUD/LevelFail_panel"));
    EXPECT_FLOAT_EQ(rt->system<engine::Store>().getFloat("BestDistance0"), 42.4f);
    EXPECT_FALSE(shown(kFailBest)) << "a first best beats nothing";
    EXPECT_EQ(text(kHudBest), "BEST 42");
    const fs::path ghostFile = dir / "replays/ghost-level-0.json";
    ASSERT_TRUE(fs::exists(ghostFile));

    // The next ride of the level: its best beside the target, and the ghost on the same clock.
    ride();
    EXPECT_EQ(text(kHudBest), "BEST 42");
    frames(200, 50);
    engine::SceneObject* ghost = rt->find("Ghost");
    ASSERT_NE(ghost, nullptr);
    const Ghost& g = *rt->find("GhostRider")->getComponent<Ghost>();
    std::ifstream in(ghostFile);
    const Ghost::Track track = Ghost::parse(engine::Json::parse(in));
    const size_t at = static_cast<size_t>(g.rideTime() / track.interval);
    ASSERT_LT(at + 1, track.poses.size());
    EXPECT_LT(glm::distance(ghost->transform().position(), track.poses[at].position), 1.5f);
    EXPECT_GT(glm::distance(track.poses[at].position, track.poses.front().position), 1.0f) << "it rides";
    // Translucent, and nothing in it can collide or be pushed.
    int meshes = 0;
    std::vector<engine::SceneObject*> todo{ghost};
    while (!todo.empty()) {
        engine::SceneObject* o = todo.back();
        todo.pop_back();
        EXPECT_EQ(o->getComponent<engine::Collider>(), nullptr) << o->name;
        EXPECT_EQ(o->getComponent<engine::RigidBody>(), nullptr) << o->name;
        if (const auto* mr = o->getComponent<engine::MeshRenderer>()) {
            ++meshes;
            EXPECT_LT(mr->color().a, 0.5f) << o->name;
        }
        for (engine::SceneObject* c : o->transform().children()) todo.push_back(c);
    }
    EXPECT_GT(meshes, 10);

    // A shorter ride keeps the best and says nothing.
    rideOutTheClock(20);
    EXPECT_FLOAT_EQ(rt->system<engine::Store>().getFloat("BestDistance0"), 42.4f);
    EXPECT_FALSE(shown(kFailBest));

    // Beaten: the panel says so with the one stored value the HUD and the next ride show.
    ride();
    rideOutTheClock(54.4f);
    EXPECT_FLOAT_EQ(rt->system<engine::Store>().getFloat("BestDistance0"), 54.4f);
    EXPECT_TRUE(shown(kFailBest));
    EXPECT_EQ(text(kFailBest), "NEW BEST! 54");
    EXPECT_EQ(text(kHudBest), "BEST 54");
    gm().distanceSave += 87;  // a wheelie let go on the panel
    rt->call(gm(), "Restart");
    frames(2, 50);
    EXPECT_EQ(text(kHudBest), "BEST 54");
}

TEST_F(Bests, ADistanceThatShowsAsNothingIsNoBest) {
    ride();
    rideOutTheClock(0.4f);
    EXPECT_FALSE(rt->system<engine::Store>().hasKey("BestDistance0"));
    EXPECT_FALSE(shown(kFailBest));
    EXPECT_EQ(text(kHudBest), "BEST -");
}

TEST_F(Bests, AWonLevelBeyondItsBestSaysSoAndTheLevelButtonsShowTheBests) {
    ride(1);
    rt->system<engine::Store>().setFloat("BestDistance1", 400);
    frames(20, 50);
    gm().distanceSave = 1000;  // beyond the target
    frames(2, 50);
    ASSERT_TRUE(shown("HUD/levelComplete"));
    EXPECT_TRUE(shown(kWinBest));
    EXPECT_EQ(text(kWinBest), "NEW BEST! 1000");
    EXPECT_FLOAT_EQ(rt->system<engine::Store>().getFloat("BestDistance1"), 1000);
    // The next level starts without a best of its own and without the message.
    rt->call(gm(), "LevelComplete");
    frames(2, 50);
    EXPECT_EQ(text(kHudBest), "BEST -");

    rt.reset();
    load("LevelSelection");
    rt->system<engine::Store>() = engine::Store(dir / "progress.db", rt->log());
    frames(2);
    EXPECT_EQ(rt->findPath("Canvas/levelSelection/Levels/Level_0/Best"), nullptr);
    engine::SceneObject* best = rt->findPath("Canvas/levelSelection/Levels/Level_1/Best");
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->getComponent<engine::UiText>()->text, "best 1000");
}

TEST(GhostFile, BadGhostsAreRefusedWithWhatIsWrong) {
    const engine::Json good = Ghost::toJson({0, 1, 0.04f, {{{1, 2, 3}, {1, 0, 0, 0}}}});
    EXPECT_EQ(Ghost::parse(good).poses.size(), 1u);
    const struct {
        const char* pointer;
        engine::Json value;
        const char* says;
    } cases[] = {
        {"/format", "something else", "not a ghost of this game"},
        {"/interval", 0, "interval"},
        {"/poses/0", engine::Json::array({1, 2}), "expected 7 numbers"},
        {"/poses/0/0", 1e300, "expected 7 finite numbers"},
        {"/poses/0", engine::Json::array({0, 0, 0, 0, 0, 0, 0}), "not a rotation"},
    };
    for (const auto& c : cases) {
        engine::Json j = good;
        j[engine::Json::json_pointer(c.pointer)] = c.value;
        try {
            Ghost::parse(j);
            ADD_FAILURE() << c.pointer;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
