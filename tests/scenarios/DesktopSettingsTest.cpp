// The window settings in the config folder: stored values start a windowed run, options on the
// command line win for that run only, and a bad file is reported and ignored. The frame-time
// overlay's text.
#include "RunHelpers.h"

#include "app/DesktopSettings.h"
#include "app/FrameOverlay.h"
#include "engine/gui/Gui.h"

#include <sys/stat.h>

#include <functional>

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

TEST(WindowSettings, AWrongFieldKeepsTheOtherFieldsAndUnknownKeysThroughASave) {
    TempDir d;
    d.write("window.json",
            R"({"width": "1000", "height": 900, "vsync": false, "theme": "dark", "monitor": {"index": 2}})");
    std::string error;
    const app::WindowPrefs p = app::loadWindowPrefs(d / "window.json", error);
    EXPECT_NE(
        error.find(
            "width must be a whole number of 64 to 16384; the defaults apply to these, the other settings are kept"),
        std::string::npos)
        << error;
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 900);
    EXPECT_FALSE(p.vsync);
    app::saveWindowPrefs(d / "window.json", app::prefsAfterRun(p, app::Options{}, 1000, 700, false));
    const nlohmann::json saved = nlohmann::json::parse(readFile(d / "window.json"));
    EXPECT_EQ(saved["theme"], "dark");
    EXPECT_EQ(saved["monitor"]["index"], 2);
    EXPECT_EQ(saved["width"], 1000);
    EXPECT_EQ(saved["vsync"], false);
    EXPECT_FALSE(std::filesystem::exists(d / "window.json.bad")) << "a readable file is not moved aside";
}

// A file the game could not read is moved aside before the settings are written, never lost
// under them; a FIFO in its place neither blocks the read at start nor the write at exit.
TEST(WindowSettings, AFileThatCannotBeReadIsMovedAsideBeforeItIsWrittenOver) {
    TempDir d;
    const auto file = d / "window.json";
    const struct {
        const char* name;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"not JSON", [&] { d.write("window.json", "{\"width\": 1600,"); }, "not JSON"},
        {"an array", [&] { d.write("window.json", "[1600, 900]"); }, "expected an object"},
        {"fifo", [&] { ::mkfifo(file.c_str(), 0600); }, "not a regular file"},
        {"/dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"window.json", "window.json.bad"}) std::filesystem::remove(d / f);
        c.make();
        const auto kind = std::filesystem::symlink_status(file).type();
        std::string error;
        const app::WindowPrefs p = app::loadWindowPrefs(file, error);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        app::saveWindowPrefs(file, app::prefsAfterRun(p, app::Options{}, 1100, 800, false));
        EXPECT_EQ(std::filesystem::symlink_status(d / "window.json.bad").type(), kind) << "moved aside as it was";
        std::string again;
        EXPECT_EQ(app::loadWindowPrefs(file, again).width, 1100);
        EXPECT_EQ(again, "");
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

}  // namespace
