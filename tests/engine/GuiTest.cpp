#include <gtest/gtest.h>

#include "engine/gui/Gui.h"

namespace engine {
namespace {

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST(Gui, RotationAboutPivotAppliesUntilTheMatrixIsRestored) {
    Gui gui;
    gui.beginFrame(800, 600);
    const GuiMatrix saved = gui.matrix();
    const Vec2 pivot{100, 50};
    gui.rotateAroundPivot(90, pivot);
    gui.drawTexture({90, 40, 20, 20}, "needle");
    gui.setMatrix(saved);
    gui.label({0, 0, 50, 20}, "120");

    ASSERT_EQ(gui.calls().size(), 2u);
    const GuiCall& needle = gui.calls()[0];
    EXPECT_EQ(needle.kind, GuiCall::Kind::Texture);
    EXPECT_EQ(needle.texture, "needle");
    EXPECT_EQ(needle.rect, (Rect{90, 40, 20, 20})) << "rect is recorded untransformed";
    EXPECT_EQ(needle.angle, 90.0f);
    EXPECT_EQ(needle.pivot, pivot);
    expectNear(apply(needle.transform, pivot), pivot);
    // y points down, so a positive angle turns the point right of the pivot downwards.
    expectNear(apply(needle.transform, {110, 50}), {100, 60});

    const GuiCall& text = gui.calls()[1];
    EXPECT_EQ(text.kind, GuiCall::Kind::Label);
    EXPECT_EQ(text.text, "120");
    EXPECT_EQ(text.fontSize, 14);
    EXPECT_EQ(text.angle, 0.0f);
    EXPECT_EQ(text.transform, GuiMatrix{});
}

TEST(Gui, RotationsCompose) {
    Gui gui;
    gui.beginFrame(800, 600);

    // About one point: angles add and the pivot stays exact (a needle turned in two steps).
    gui.rotateAroundPivot(150, {40, 40});
    gui.rotateAroundPivot(50, {40, 40});
    gui.drawTexture({0, 0, 10, 10}, "a");
    const GuiCall& same = gui.calls().back();
    EXPECT_EQ(same.angle, 200.0f);
    EXPECT_EQ(same.pivot, Vec2(40, 40));
    const GuiMatrix once = GuiMatrix::rotation(200, {40, 40});
    for (Vec2 p : {Vec2{0, 0}, Vec2{75, 12}}) expectNear(apply(same.transform, p), apply(once, p));

    // About different points: the earlier rotation moves the point first, then the later one.
    gui.setMatrix(GuiMatrix{});
    gui.rotateAroundPivot(90, {0, 0});
    gui.rotateAroundPivot(90, {10, 0});
    gui.drawTexture({0, 0, 10, 10}, "b");
    const GuiCall& two = gui.calls().back();
    EXPECT_EQ(two.angle, 180.0f);
    const GuiMatrix first = GuiMatrix::rotation(90, {0, 0});
    const GuiMatrix second = GuiMatrix::rotation(90, {10, 0});
    for (Vec2 p : {Vec2{0, 0}, Vec2{3, 7}, Vec2{-20, 5}})
        expectNear(apply(two.transform, p), apply(second, apply(first, p)));
    // The recorded pivot really is the centre of the combined half turn.
    expectNear(apply(two.transform, two.pivot), two.pivot);
    expectNear(two.pivot, {5, -5});  // origin goes to (10, -10), so the centre is halfway
}

TEST(Gui, TintColourIsRecordedAndBeginFrameResets) {
    Gui gui;
    gui.beginFrame(320, 240);
    const Color faded{1, 1, 1, 0.5f};
    gui.setColor(faded);
    gui.rotateAroundPivot(30, {1, 1});
    gui.drawTexture({0, 0, 8, 8}, "arrow");
    gui.label({0, 0, 8, 8}, "Go", 20, Color{1, 0, 0, 1});
    EXPECT_EQ(gui.color(), faded);
    ASSERT_EQ(gui.calls().size(), 2u);
    EXPECT_EQ(gui.calls()[0].color, faded);
    EXPECT_EQ(gui.calls()[1].color, (Color{1, 0, 0, 0.5f})) << "label colour times the tint";
    EXPECT_EQ(gui.calls()[1].fontSize, 20);

    gui.beginFrame(640, 480);
    EXPECT_TRUE(gui.calls().empty());
    EXPECT_EQ(gui.screenWidth(), 640);
    EXPECT_EQ(gui.screenHeight(), 480);
    EXPECT_EQ(gui.color(), Color::white());
    EXPECT_EQ(gui.matrix(), GuiMatrix{});
}

}  // namespace
}  // namespace engine
