// Whether a frame would come out as the last one drawn: what it is drawn from changes or not.
#include "engine/gl/FrameSignature.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/RenderSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace engine;

// The caption shares the image's rectangle and comes second, so the changes below reach the image
// as ui[0] and the caption as ui[1].
std::vector<UiDrawItem> button() {
    UiDrawItem image, caption;
    image.rect = caption.rect = {10, 10, 200, 60};
    image.texture = "button";
    caption.kind = UiDrawItem::Kind::Text;
    caption.text = "PLAY";
    caption.fontSize = 24;
    return {image, caption};
}

std::vector<GuiCall> label() {
    GuiCall call;
    call.text = "500";
    call.rect = {900, 20, 100, 30};
    return {call};
}

// A frame of a menu: one mesh, a button with its caption, one GUI label.
struct MenuFrame {
    std::vector<Camera*> cameras;
    DrawPoses poses;
    std::vector<Light*> lights;
    RenderLook look;
    MeshLevels levels;
    // The item points at this frame's own levels, so a MenuFrame has to stay where it was made; a
    // copy would point into the first one.
    std::vector<DrawItem> items{
        DrawItem{nullptr, &levels, Mat4(1), Vec3(0), 1, 1, Color::white(), nullptr, true, true, false, Vec2(0), 0}};
    std::vector<UiDrawItem> ui = button();
    std::vector<GuiCall> gui = label();
    bool guiShown = true;
    int width = 1280;

    // Built anew for each call, so it carries whatever a change has just done to the members. A
    // hidden GUI pass is a null pointer, which is not the same as an empty list.
    FrameSignature::Frame frame() {
        return {width, 720, cameras, poses, lights, look, items, ui, guiShown ? &gui : nullptr};
    }
};

TEST(FrameSignature, AFrameIsDrawnAgainOnlyWhenWhatItShowsChanged) {
    // Several changes are slight, such as 0.001 in a matrix or 0.01 in a colour, so a comparison
    // with a coarse tolerance would miss them.
    const std::vector<std::pair<const char*, std::function<void(MenuFrame&)>>> changes = {
        {"a mesh turns", [](MenuFrame& f) { f.items[0].model[3][0] = 0.001f; }},
        {"a mesh is tinted", [](MenuFrame& f) { f.items[0].color.g = 0.99f; }},
        {"a caption changes", [](MenuFrame& f) { f.ui[1].text = "PLAY!"; }},
        {"a button fades", [](MenuFrame& f) { f.ui[0].color.a = 0.9f; }},
        {"a bar fills", [](MenuFrame& f) { f.ui[0].fillAmount = 0.5f; }},
        {"a label moves", [](MenuFrame& f) { f.gui[0].rect.x += 1; }},
        {"the GUI pass is hidden", [](MenuFrame& f) { f.guiShown = false; }},
        {"the fog thickens", [](MenuFrame& f) { f.look.fogEnd = 200; }},
        {"the window is wider", [](MenuFrame& f) { f.width = 1300; }},
        {"the UI gains an item", [](MenuFrame& f) { f.ui.push_back(f.ui[0]); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Each change gets a fresh frame and signature, so a failure belongs to that change alone.
        MenuFrame f;
        FrameSignature signature;
        // changed() also remembers the frame it is given, which is why the same question asked
        // twice gets a different answer.
        EXPECT_TRUE(signature.changed(f.frame())) << "the first frame is always drawn";
        EXPECT_FALSE(signature.changed(f.frame())) << "the same frame again";
        change(f);
        EXPECT_TRUE(signature.changed(f.frame()));
        EXPECT_FALSE(signature.changed(f.frame())) << "and the changed one once only";
    }
    MenuFrame f;
    FrameSignature signature;
    // Called only to have the frame remembered. Without forget() the next call would return false,
    // as in the loop above.
    signature.changed(f.frame());
    signature.forget();
    EXPECT_TRUE(signature.changed(f.frame())) << "a picture that was lost is drawn again";
}

}  // namespace
