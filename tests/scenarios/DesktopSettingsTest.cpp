// The window settings in the config folder: stored values start a windowed run, options on the
// command line win for that run only, and a bad file is reported and ignored. The frame-time
// overlay's text.
#include "RunHelpers.h"

#include "app/DesktopSettings.h"
#include "app/FrameOverlay.h"
#include "engine/gui/Gui.h"

namespace {

TEST(WindowSettings, StoredValuesApplyUnlessTheCommandLineGaveThemAndRunsKeepWhatTheyEndedWith) {
    TempDir d;
    d.write("window.json", R"({"width": 1600, "height": 900, "fullscreen": true, "vsync": false, "maxFps": 75})");
    std::string error;
    const app::WindowPrefs stored = app::loadWindowPrefs(d / "window.json", error);
    ASSERT_EQ(error, "");

    app::Options o;
    o.width = 800;
    o.widthGiven = true;
    app::applyWindowPrefs(stored, o);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 900);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.maxFps, 75);

    // Resized to 1000 x 700 and out of fullscreen: the width came from the command line and stays stored.
    const app::WindowPrefs after = app::prefsAfterRun(stored, o, 1000, 700, false);
    EXPECT_EQ(after.width, 1600);
    EXPECT_EQ(after.height, 700);
    EXPECT_FALSE(after.fullscreen);
    // Ending in fullscreen keeps the windowed size.
    EXPECT_EQ(app::prefsAfterRun(stored, app::Options{}, 2560, 1440, true).height, 900);

    app::saveWindowPrefs(d / "cfg" / "window.json", after);
    const app::WindowPrefs back = app::loadWindowPrefs(d / "cfg" / "window.json", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(back.height, 700);
    EXPECT_EQ(back.maxFps, 75);
}

TEST(WindowSettings, ABadFileGivesTheDefaultsAndSaysWhy) {
    TempDir d;
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"{", "not JSON"},
        {"[]", "expected an object"},
        {R"({"width": 10})", "width must be a whole number of 64 to 16384"},
        {R"({"vsync": "yes"})", "vsync must be true or false"},
        {R"({"maxFps": 0})", "maxFps must be a whole number of 1 to 1000"},
    };
    for (const auto& c : cases) {
        d.write("window.json", c.text);
        std::string error;
        const app::WindowPrefs p = app::loadWindowPrefs(d / "window.json", error);
        EXPECT_EQ(p.width, 1280) << c.text;
        EXPECT_TRUE(p.vsync) << c.text;
        EXPECT_NE(error.find((d / "window.json").string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(FrameOverlay, ShowsFpsFrameTimeAndThePhysicsStepsOfTheFrameOnlyWhenShown) {
    app::FrameOverlay overlay;
    engine::Gui gui;
    overlay.frame(0.02f, 1);
    overlay.frame(0.05f, 4);
    gui.beginFrame(1280, 720);
    overlay.draw(gui);
    EXPECT_TRUE(gui.calls().empty());
    overlay.shown = true;
    overlay.draw(gui);
    ASSERT_EQ(gui.calls().size(), 2u);
    EXPECT_EQ(gui.calls()[1].text, "48.5 fps   50.00 ms   3 physics steps");
    EXPECT_GT(gui.calls()[1].rect.y, 600);  // at the bottom, clear of the HUD's corners
}

} // namespace
