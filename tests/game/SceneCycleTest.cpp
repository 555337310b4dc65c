// Rounds of what a player does between menus and rides, headless: every round gives back what
// the one before took, counted in the runtime's own objects and components.
#include "GameFixture.h"

#include "Scripts/GameManager.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/UiSystem.h"

#include <functional>

namespace {

struct Counts {
    size_t objects = 0, components = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.objects << " objects, " << c.components << " components";
}

struct SceneCycle : GameFixture {
    void click(const std::string& name) {
        engine::SceneObject* o = rt->find(name);
        ASSERT_NE(o, nullptr) << name << " in " << rt->sceneName();
        rt->system<engine::UiSystem>().click(*o);
    }
    void manager(void (GameManager::*call)()) {
        const auto all = rt->componentsOfType<GameManager>();
        ASSERT_FALSE(all.empty()) << "in " << rt->sceneName();
        (all.front()->*call)();
    }
    // A level or a free ride from the main menu, its pause, and back.
    void ride(const std::function<void()>& start) {
        start();
        frames(420);  // past an interstitial's seconds
        in().setKey("W", true);
        frames(300);
        manager(&GameManager::Pause);
        frames(60);
        manager(&GameManager::Resume);
        in().setKey("W", false);
        frames(60);
        manager(&GameManager::Home);
        frames(120);
        ASSERT_EQ(rt->sceneName(), "MainMenu");
    }
    Counts counts() const {
        Counts c;
        std::function<void(engine::SceneObject&)> walk = [&](engine::SceneObject& o) {
            ++c.objects;
            for (size_t i = 0; i < o.transform().childCount(); ++i) walk(*o.transform().child(i));
        };
        for (engine::SceneObject* root : rt->roots()) walk(*root);
        c.components = rt->componentsOfType<engine::Component>().size();
        return c;
    }
};

TEST_F(SceneCycle, EveryRoundOfMenusAndRidesGivesBackWhatItTook) {
    load("MainMenu");
    StoredKeys::write(rt->system<engine::Store>(), StoredKeys::UnlockLevel, 3);
    frames(120);
    std::vector<Counts> rounds;
    for (int round = 0; round < 4; ++round) {
        ride([&] {
            click("Btn_Levels");
            frames(180);
            click("Level_" + std::to_string(round));
        });
        ride([&] { click("Btn_FreeRide"); });
        rounds.push_back(counts());
    }
    for (size_t r = 1; r < rounds.size(); ++r) EXPECT_EQ(rounds[r], rounds[0]) << "round " << r;
}

}  // namespace
