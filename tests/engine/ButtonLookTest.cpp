// Buttons are drawn in their state: held down darker, unusable dimmed, under the mouse lighter,
// with the labels under them following; the focused control gets a ring.
#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A scene with one button, its label and a separate plain image is run through a Runtime, and the
// colours in the UI draw list are compared after each change of mouse, focus or interactable.
// Input goes in through Input and takes hold with the next frame, while focus, active and
// interactable changes are read from the list with no frame between. Every graphic starts at grey
// 0.5, so one expected value serves both button and label. The steps build on each other: mouse
// position and focus carry over from one check to the next.
const char* kScene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"},
    {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}], "children": [
  {"name": "Button", "components": [{"type": "UiRect", "fields": {"sizeDelta": [200, 80]}},
     {"type": "UiImage", "fields": {"color": [0.5, 0.5, 0.5, 1]}}, {"type": "UiButton"}], "children": [
     {"name": "Label", "components": [{"type": "UiRect"}, {"type": "UiText", "fields": {"text": "GO", "color": [0.5, 0.5, 0.5, 1]}}]}]},
  {"name": "Plain", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [0, 200]}},
     {"type": "UiImage", "fields": {"color": [0.5, 0.5, 0.5, 1]}}]}]}]})";

TEST(ButtonLook, EachStateTintsTheButtonAndItsLabel) {
    RuntimeSettings s;
    Runtime rt(s);
    installEngine(rt);
    rt.spawnFromJson(Json::parse(kScene), "buttons");
    rt.frame(1.0f / 60);
    auto& button = *rt.find("Button")->getComponent<UiButton>();
    auto colours = [&] {
        std::vector<Color> out;
        for (const UiDrawItem& d : rt.system<engine::UiSystem>().drawList()) out.push_back(d.color);
        return out;  // button, label, plain image
    };
    struct Case {
        const char* state;
        float rgb, alpha;
    };
    auto check = [&](const Case& c) {
        const auto cs = colours();
        // The fatal form leaves the lambda here, so the indexing below cannot run past a short
        // list.
        ASSERT_GE(cs.size(), 3u);  // and a ring after them once a press has focused the button
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(cs[i].r, c.rgb, 1e-4f) << c.state << " item " << i;
            EXPECT_NEAR(cs[i].a, c.alpha, 1e-4f) << c.state << " item " << i;
        }
        EXPECT_NEAR(cs[2].r, 0.5f, 1e-4f) << "a graphic outside any button keeps its colour";
    };
    check({"normal", 0.5f, 1});
    const Vec2 centre{640, 360};
    rt.system<engine::Input>().setMousePosition(centre);
    rt.frame(1.0f / 60);
    // 0.625 is the base grey 0.5 times 1.25; the pressed value further down, 0.36, is 0.5 times
    // 0.72.
    check({"hovered", 0.625f, 1});
    rt.system<engine::Input>().setMousePosition({10, 10});
    rt.frame(1.0f / 60);
    check({"mouse gone", 0.5f, 1});

    // The ring: four bars around the rect, drawn after the tree, the control itself unchanged.
    UiSystem& ui = rt.system<engine::UiSystem>();
    SceneObject& object = *rt.find("Button");
    ui.setFocus(&object);
    const auto& items = ui.drawList();
    // Three scene graphics plus four bars; indices 3 to 6 are therefore the ring.
    ASSERT_EQ(items.size(), 7u);
    const Rect r = items[0].rect;
    // Both start beyond any real coordinate, so the first bar replaces them.
    float left = 1e9f, right = -1e9f;
    for (size_t i = 3; i < 7; ++i) {
        EXPECT_EQ(items[i].color.r, UiSystem::kFocusColor.r);
        left = std::min(left, items[i].rect.x);
        right = std::max(right, items[i].rect.x + items[i].rect.width);
    }
    EXPECT_LT(left, r.x);
    EXPECT_GT(right, r.x + r.width);
    EXPECT_NEAR(items[0].color.r, 0.5f, 1e-4f);
    object.setActive(false);
    // Hiding the button takes its label and the ring with it, which leaves the plain image.
    EXPECT_EQ(ui.drawList().size(), 1u) << "no ring around a control that is not shown";
    object.setActive(true);
    ui.setFocus(nullptr);

    rt.system<engine::Input>().setMousePosition(centre);
    rt.system<engine::Input>().setMouseButton(0, true);
    rt.frame(1.0f / 60);
    ASSERT_TRUE(button.isPressed());
    check({"pressed", 0.36f, 1});
    rt.system<engine::Input>().setMouseButton(0, false);
    // The mouse stays over the button after the release, so the check below also shows that
    // disabled wins over hovered: 0.275, not 0.625.
    rt.frame(1.0f / 60);
    button.interactable = false;
    check({"disabled", 0.275f, 0.6f});
}

}  // namespace
}  // namespace engine
