/*
 * Gives component tests a running game: load builds a runtime and puts a scene in it, frames moves
 * it on by a fixed time step, and the lookups read objects and their places on the screen. They
 * share rt, which is empty until load or the test itself fills it, so that has to come first.
 */
#pragma once
// A ride scene loaded headless with the game's types, for component tests.
#include "Scripts/GameConstant.h"
#include "app/Runner.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRect.h"

#include <gtest/gtest.h>

struct GameFixture : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;

    void load(const std::string& scene = "GamePlay", int width = 1280, int height = 720) {
        rt = app::makeRuntime(app::defaultAssetDir(), width, height, true);
        rt->loadSceneNow(scene);
    }
    void TearDown() override { rt.reset(); }

    void frames(int n = 1, float fps = 60) {
        // At the default 60 fps, frames(30) moves the game on by half a second.
        for (int i = 0; i < n; ++i) rt->frame(1.0f / fps);
    }
    engine::Input& in() { return rt->system<engine::Input>(); }
    template <class T>
    T& component(const std::string& object) {
        engine::SceneObject* o = rt->find(object);
        if (!o) o = rt->findPath(object);
        EXPECT_NE(o, nullptr) << object;
        T* c = o ? o->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << object;
        return *c;
    }
    // Centre of a UI object on screen, in pixels from the bottom left.
    engine::Vec2 centreOf(const std::string& object) {
        const engine::Rect r = component<engine::UiRect>(object).screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    engine::Rect rectOf(const std::string& object) { return component<engine::UiRect>(object).screenRect(); }
};
