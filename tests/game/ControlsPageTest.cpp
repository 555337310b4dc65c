// The settings' controls page: it shows the key of every game key, takes the next key pressed
// for the one picked (Escape keeps the old), and saves the bindings file at once.
#include "GameFixture.h"

#include "Scripts/ControlsPage.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UiText.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST_F(GameFixture, ControlsPageShowsRebindsAndSavesTheKeys) {
    const auto file =
        std::filesystem::temp_directory_path() / ("wheelie_controls_" + std::to_string(::getpid())) / "bindings.json";
    load("MainMenu");
    in().setBindings(engine::KeyBindings::fromJson(engine::Json::parse(R"({"W": "I"})")), file);
    frames(2);
    ControlsPage& page = component<ControlsPage>("Canvas/ControlsPanel");
    rt->call(page, "Show");
    frames(1);
    auto row = [&](int i) {
        std::string path = "Canvas/ControlsPanel/Box/Row_";
        path.append(std::to_string(i)).append("/Label");
        return rt->findPath(path)->getComponent<engine::UiText>()->text;
    };
    EXPECT_EQ(row(0), "Throttle:  I");
    EXPECT_EQ(row(4), "Wheelie:  2");

    page.Rebind(4);
    frames(1);
    EXPECT_EQ(row(4), "Wheelie:  ...");
    in().notePhysicalKeyDown("K");
    frames(1);
    EXPECT_EQ(page.waiting(), -1);
    EXPECT_EQ(row(4), "Wheelie:  K");
    EXPECT_EQ(in().bindings().gameKey("K"), "2");
    std::ifstream saved(file);
    EXPECT_EQ(engine::Json::parse(saved), engine::Json::parse(R"({"W": "I", "2": "K"})"));

    // Escape keeps the key; the default keys bring every key home.
    page.Rebind(0);
    in().notePhysicalKeyDown("Escape");
    frames(2);
    EXPECT_EQ(row(0), "Throttle:  I");
    page.ResetKeys();
    EXPECT_EQ(row(0), "Throttle:  W");
    EXPECT_TRUE(in().bindings().empty());
    std::ifstream reset(file);
    EXPECT_EQ(engine::Json::parse(reset), engine::Json::object());
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
