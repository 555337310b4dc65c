// Which part of a frame is drawn again when only meshes changed in front of still cameras.
#include "engine/gl/DirtyRegion.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>

namespace {

using namespace engine;

constexpr int kWidth = 640, kHeight = 360;

// One camera over the whole 640 x 360 target, 10 m back from the origin looking along +z.
DirtyRegion::View wholeView() {
    // The cast keeps the aspect ratio at about 1.78; dividing the two ints would give 1.
    const Mat4 projection = glm::perspectiveLH_NO(glm::radians(60.0f), float(kWidth) / kHeight, 0.3f, 100.0f);
    const Mat4 view = glm::lookAtLH(Vec3(0, 0, -10), Vec3(0), Vec3(0, 1, 0));
    return DirtyRegion::View::of(projection * view, {0, 0, kWidth, kHeight});
}

// Three meshes stand side by side at x = -3, 0 and 3, all within the view.
struct Scene {
    // Only the addresses matter, as each item's identity. No renderer lies behind them, so nothing
    // may read through these pointers, and a copied Scene would still point into the first one.
    std::array<int, 3> keys{};  // the renderers' stand-ins
    std::vector<DrawItem> items;
    Scene() {
        for (int i = 0; i < 3; ++i)
            items.push_back(DrawItem{reinterpret_cast<const MeshRenderer*>(&keys[static_cast<size_t>(i)]), nullptr,
                                     Mat4(1), Vec3(-3.0f + 3.0f * static_cast<float>(i), 0, 0), 0.5f, 0.5f,
                                     Color::white(), nullptr, false, false, false, Vec2(0), 0});
    }
    // Centre and matrix have to change together, or the item would describe two different places.
    void move(size_t i, const Vec3& to) {
        items[i].centre = to;
        items[i].model = glm::translate(Mat4(1), to);
    }
};

// Shared edges count as inside, so a rectangle is inside itself.
bool inside(const DirtyRegion::Rect& inner, const DirtyRegion::Rect& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

TEST(DirtyRegion, AMovedMeshRedrawsWhereItWasAndWhereItIsOnly) {
    const std::vector<DirtyRegion::View> views{wholeView()};
    Scene s;
    DirtyRegion d;
    // No value means the whole frame is drawn; an empty region means nothing is. A region is first
    // given on the third call with the same first argument.
    EXPECT_FALSE(d.update(1, s.items, views, kWidth, kHeight)) << "the first frame is drawn whole";
    EXPECT_FALSE(d.update(1, s.items, views, kWidth, kHeight)) << "so is the first with the same surroundings";
    const auto same = d.update(1, s.items, views, kWidth, kHeight);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->empty()) << "nothing changed";

    // Taken before the move, since bounds() works from where the item is now.
    const DirtyRegion::Rect was = DirtyRegion::bounds(s.items[0], views[0]);
    s.move(0, Vec3(-3, 1, 0));
    const DirtyRegion::Rect is = DirtyRegion::bounds(s.items[0], views[0]);
    const auto moved = d.update(1, s.items, views, kWidth, kHeight);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(inside(was, *moved) && inside(is, *moved));
    EXPECT_FALSE(inside(DirtyRegion::bounds(s.items[2], views[0]), *moved)) << "the still mesh on the right is kept";
    // The mesh moves only upwards at x = -3, about 226 pixels across, so the region must stay left
    // of the middle at 320.
    EXPECT_LT(moved->x1, kWidth / 2);

    // A mesh that goes leaves its pixels to be drawn again.
    const DirtyRegion::Rect right = DirtyRegion::bounds(s.items[2], views[0]);
    s.items.pop_back();
    // The item is no longer in the list, so its old place can only come from what the last update
    // remembered.
    const auto gone = d.update(1, s.items, views, kWidth, kHeight);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(inside(right, *gone));
}

TEST(DirtyRegion, TheWholeFrameIsDrawnWhenTheRestChangesOrTooMuchMoved) {
    const std::vector<DirtyRegion::View> views{wholeView()};
    Scene s;
    DirtyRegion d;
    d.update(1, s.items, views, kWidth, kHeight);
    d.update(1, s.items, views, kWidth, kHeight);
    // The new first argument starts the count again: two whole frames, then a region on the third
    // call.
    EXPECT_FALSE(d.update(2, s.items, views, kWidth, kHeight)) << "a camera moved, say";
    EXPECT_FALSE(d.update(2, s.items, views, kWidth, kHeight));
    ASSERT_TRUE(d.update(2, s.items, views, kWidth, kHeight));

    // The eye is at z = -10, so the mesh is now half a unit in front of it.
    s.move(1, Vec3(0, 0, -9.5f));  // at the eye: it may cover any part of the view
    EXPECT_FALSE(d.update(2, s.items, views, kWidth, kHeight));
    s.move(1, Vec3(0, 0, 0));
    d.forget();
    EXPECT_FALSE(d.update(2, s.items, views, kWidth, kHeight)) << "after forget()";
}

TEST(DirtyRegion, MeshesOutsideTheViewChangeNothing) {
    const std::vector<DirtyRegion::View> views{wholeView()};
    Scene s;
    DirtyRegion d;
    // Two updates get past the frames that are drawn whole, so the next one can give a region.
    for (int i = 0; i < 2; ++i) d.update(1, s.items, views, kWidth, kHeight);
    s.move(0, Vec3(0, 0, -20));  // behind the camera
    const auto behind = d.update(1, s.items, views, kWidth, kHeight);
    ASSERT_TRUE(behind);
    EXPECT_FALSE(behind->empty()) << "where it was";
    // It was out of view before and still is. Its matrix changed, but neither place has pixels to
    // draw again.
    s.move(0, Vec3(0, 0, -30));
    const auto still = d.update(1, s.items, views, kWidth, kHeight);
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->empty());
}

}  // namespace
