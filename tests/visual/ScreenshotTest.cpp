// Screenshots of real windowed runs under a virtual X server with Mesa's software renderer.
// Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include "TinyDisk.h"

#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneFile.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"

#include <stb/stb_image.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kChildEnv = "WHEELIE_VISUAL_CHILD";

// Tests run in parallel: each looks for a free display from its own starting number, so two
// servers do not race for the same one.
std::string xvfbRun() {
    return "xvfb-run -a -n " + std::to_string(100 + ::getpid() % 5000) + " -s \"-screen 0 1280x720x24\"";
}

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") == 0; }

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command with software GL and no sound device (OpenAL's null output unless
// `machineAudio`, then whatever the machine has); returns its exit status. In sanitizer builds
// the GL driver's and X libraries' leaks at exit are not ours to report.
int run(const std::string& command, const fs::path& output, bool machineAudio = false) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    // The player's own window settings and key bindings stay out of the tests.
    const std::string config =
        (fs::temp_directory_path() / ("wheelie_visual_config_" + std::to_string(::getpid()))).string();
    const std::string full = "XDG_CONFIG_HOME=" + config + " LIBGL_ALWAYS_SOFTWARE=1 " +
                             (machineAudio ? "" : "ALSOFT_DRIVERS=null ") + "ASAN_OPTIONS=" + asanOptions + " " +
                             command + " >" + output.string() + " 2>&1";
    const int status = std::system(full.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    static Image load(const fs::path& file) {
        Image img;
        int channels = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &img.width, &img.height, &channels, 3);
        if (data) {
            img.rgb.assign(data, data + static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 3);
            stbi_image_free(data);
        }
        return img;
    }
    // Mean colour of the square of side 2r+1 around (x, y), pixels from the top left.
    std::array<double, 3> mean(int x, int y, int r = 6) const {
        std::array<double, 3> sum{};
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                if (i < 0 || j < 0 || i >= width || j >= height) continue;
                for (size_t k = 0; k < 3; ++k)
                    sum[k] +=
                        rgb[(static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)) * 3 + k];
                ++n;
            }
        for (double& s : sum) s /= std::max(n, 1);
        return sum;
    }
    // Share of the 16 x 16 blocks whose grey (0.299 R + 0.587 G + 0.114 B, 0..1) varies by a
    // standard deviation under 1 %: flat colour (tools/flat_blocks.py measures the same).
    double flatBlockShare() const {
        int flat = 0, total = 0;
        for (int by = 0; by + 16 <= height; by += 16)
            for (int bx = 0; bx + 16 <= width; bx += 16) {
                double sum = 0, sum2 = 0;
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x) {
                        const unsigned char* p =
                            &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
                        const double g = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
                        sum += g;
                        sum2 += g * g;
                    }
                const double mean = sum / 256;
                flat += std::sqrt(std::max(sum2 / 256 - mean * mean, 0.0)) < 0.01;
                ++total;
            }
        return total ? static_cast<double>(flat) / total : 1;
    }
    size_t distinctColours() const {
        std::set<unsigned> seen;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        return seen.size();
    }
};

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Each test's files go to a folder of its own, kept for looking at when the test fails.
class Screenshot : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("wheelie_visual_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        if (HasFailure())
            std::printf("screenshots kept in %s\n", dir.string().c_str());
        else
            fs::remove_all(dir);
    }
    fs::path scratch(const std::string& name) const { return dir / name; }
    // The ride in a window with the throttle held from frame `throttleFrom`, shot after `frames`, each
    // frame a sixtieth of a second of game time whatever the machine's speed, so the picture is the same.
    Image shootRide(const std::string& name, int throttleFrom, int frames, const std::string& extra = "") const {
        const fs::path shot = scratch(name + ".png"), log = scratch(name + ".log"), input = scratch(name + ".json");
        std::ofstream(input) << R"([{"frame": )" << throttleFrom << R"(, "key": "W", "down": true}])";
        const std::string cmd = xvfbRun() + " " + WHEELIE_BINARY + " --scene GamePlay --frames " +
                                std::to_string(frames) + " --no-vsync --fps 60" + extra + " --input " + input.string() +
                                " --data-dir " + scratch("data").string() + " --screenshot " + shot.string();
        EXPECT_EQ(run(cmd, log), 0) << readFile(log);
        Image img = Image::load(shot);
        EXPECT_EQ(img.width, 1280) << readFile(log);
        return img;
    }
};

// A screenshot that cannot be written is a failed run naming it, not a success with no file.
TEST_F(Screenshot, OntoAFullDiskFailsTheRunNamingTheFile) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    TinyDisk disk(scratch("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    disk.fill();
    const fs::path shot = disk.dir / "shot.png", log = scratch("full.log");
    // The game's own status, kept apart from xvfb-run's, which fails now and then in its clean-up.
    const fs::path status = scratch("full.status");
    const std::string cmd = xvfbRun() + " sh -c '" + WHEELIE_BINARY +
                            " --scene GamePlay --frames 5 --no-vsync --data-dir " + scratch("data").string() +
                            " --screenshot " + shot.string() + "; echo $? >" + status.string() + "'";
    run(cmd, log);
    EXPECT_EQ(readFile(status), "3\n") << readFile(log);
    EXPECT_NE(readFile(log).find("screenshot " + shot.string() + ": cannot be written (No space left on device)"),
              std::string::npos)
        << readFile(log);
    EXPECT_FALSE(fs::exists(shot));
}

TEST_F(Screenshot, WindowedRunDrawsTheSceneAndItsHud) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path shot = scratch("scene.png"), log = scratch("scene.log");
    fs::remove(shot);
    const std::string cmd = xvfbRun() + " " + WHEELIE_BINARY + " --scene " + WHEELIE_TEST_DIR +
                            "/visual/VisualScene.scene.json --frames 30 --no-vsync --data-dir " +
                            scratch("data").string() + " --screenshot " + shot.string();
    ASSERT_EQ(run(cmd, log), 0) << readFile(log);
    EXPECT_NE(readFile(log).find("frames 30, seconds "), std::string::npos) << readFile(log);

    const Image img = Image::load(shot);
    ASSERT_EQ(img.width, 1280) << readFile(log);
    ASSERT_EQ(img.height, 720);
    EXPECT_GT(img.distinctColours(), 2000u) << "a drawn scene has shading, fog, text and textures";

    const auto sky = img.mean(640, 40);
    EXPECT_GT(sky[2], sky[0] + 30) << "the sky is blue";
    // Where the HUD is: the speed dial's dark face at the bottom right, the blue panel at the top left.
    const auto dial = img.mean(1280 - 24 - 110, 720 - 24 - 110 - 30);
    EXPECT_GT(distance(dial, sky), 150);
    EXPECT_LT(dial[0] + dial[1] + dial[2], 150) << "dial face";
    const auto panel = img.mean(40, 60, 3);
    EXPECT_GT(panel[2], panel[0] + 80) << "blue panel";
    // The road under the bike is grey, unlike both the sky and the grass.
    const auto road = img.mean(560, 600);
    EXPECT_LT(std::abs(road[0] - road[2]), 30) << "road";
    EXPECT_GT(distance(road, sky), 100);
}

// Level selection stands still: it is drawn at the start, when its text sizes are baked and for
// the screenshot at the end, and the window shows it in between.
TEST_F(Screenshot, AStillMenuIsDrawnOnlyWhenItChanges) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path shot = scratch("levels.png"), log = scratch("levels.log");
    const std::string cmd = xvfbRun() + " " + WHEELIE_BINARY +
                            " --scene LevelSelection --frames 120 --max-fps 120 --data-dir " +
                            scratch("data").string() + " --screenshot " + shot.string();
    ASSERT_EQ(run(cmd, log), 0) << readFile(log);
    const std::string text = readFile(log);
    const size_t at = text.find(" frames drawn");
    ASSERT_NE(at, std::string::npos) << text;
    const size_t from = text.rfind(' ', at - 1) + 1;
    EXPECT_LE(std::stoi(text.substr(from, at - from)), 4) << text;
    const Image img = Image::load(shot);
    ASSERT_EQ(img.width, 1280) << text;
    EXPECT_GT(img.distinctColours(), 200u) << "the last frame is drawn whole, buttons and text";
    const auto first = img.mean(240, 230), backdrop = img.mean(640, 680);
    EXPECT_GT(distance(first, backdrop), 150) << "the first level's orange button over the dark panel";
}

// The main menu's side column is a still camera view beside the turning bike: after the first
// frame it is kept from the frame before, and must look just as it did when drawn.
TEST_F(Screenshot, MainMenuColumnKeptBesideTheTurningBikeLooksAsDrawn) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const auto shoot = [&](int frames) {
        const std::string name = "menu" + std::to_string(frames);
        const fs::path shot = scratch(name + ".png"), log = scratch(name + ".log");
        const std::string cmd = xvfbRun() + " " + WHEELIE_BINARY + " --scene MainMenu --frames " +
                                std::to_string(frames) + " --data-dir " + scratch("data").string() + " --screenshot " +
                                shot.string();
        EXPECT_EQ(run(cmd, log), 0) << readFile(log);
        return Image::load(shot);
    };
    const Image first = shoot(1), later = shoot(40);
    ASSERT_EQ(first.width, 1280);
    ASSERT_EQ(later.width, 1280);
    // Patches of the column's textured backing between and below the buttons, and of the 3D view.
    for (const auto& [x, y] : {std::pair{20, 560}, std::pair{420, 300}, std::pair{220, 600}, std::pair{60, 20}})
        EXPECT_LT(distance(first.mean(x, y), later.mean(x, y)), 3) << "column at " << x << "," << y;
    EXPECT_GT(distance(later.mean(220, 600), later.mean(860, 600)), 20) << "the column is not the 3D view's floor";
}

// The turning bike of the main menu is drawn again only where it was and is; the other pixels
// are kept from the frame before. The same replay drawn whole every frame gives the same picture.
TEST_F(Screenshot, MenuDrawnInPartsLooksAsDrawnWhole) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path replay = scratch("menu.replay.json");
    auto shoot = [&](const std::string& name, const std::string& env, const std::string& how) {
        const fs::path shot = scratch(name + ".png"), log = scratch(name + ".log");
        const std::string cmd = env + xvfbRun() + " " + WHEELIE_BINARY + " --frames 150 " + how + " --data-dir " +
                                scratch(name).string() + " --screenshot " + shot.string();
        EXPECT_EQ(run(cmd, log), 0) << readFile(log);
        return Image::load(shot);
    };
    const Image recorded = shoot("recorded", "", "--scene MainMenu --record " + replay.string());
    const Image parts = shoot("parts", "", "--replay " + replay.string());
    const Image whole = shoot("whole", "WHEELIE_PARTIAL_FRAMES=0 ", "--replay " + replay.string());
    ASSERT_EQ(parts.width, 1280);
    ASSERT_EQ(whole.width, 1280);
    EXPECT_TRUE(parts.rgb == whole.rgb) << "drawn in parts, the menu differs from the same frames drawn whole";
    EXPECT_TRUE(recorded.rgb == parts.rgb) << "the replay of the menu differs from its recording";
}

// Asked for a window too small for the dials, the game opens the smallest one they fit in.
TEST_F(Screenshot, TooSmallAWindowOpensAtTheSizeTheDialsNeed) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path shot = scratch("small.png"), log = scratch("small.log");
    const std::string cmd =
        xvfbRun() + " " + WHEELIE_BINARY + " --scene GamePlay --width 400 --height 300 --frames 20 " +
        "--no-vsync --quiet --data-dir " + scratch("data").string() + " --screenshot " + shot.string();
    ASSERT_EQ(run(cmd, log), 0) << readFile(log);
    EXPECT_NE(readFile(log).find("would cut off the dials"), std::string::npos) << readFile(log);
    const Image img = Image::load(shot);
    ASSERT_GE(img.width, 900) << readFile(log);
    ASSERT_GE(img.height, 680);
    // The speed dial's dark face, 0.85 W and 0.8 H from the top left, and its right and bottom rims.
    const int x = static_cast<int>(0.85 * img.width), y = static_cast<int>(0.8 * img.height);
    const auto face = img.mean(x + 64, y + 64, 10);
    EXPECT_LT(face[0] + face[1] + face[2], 200) << "dial face";
    EXPECT_LE(x + 128, img.width - 8);
    EXPECT_LE(y + 128, img.height - 8);
}

// Fullscreen takes the display's size for what it draws: on a bare X server the picture once kept
// the windowed size in a corner of the display, the rest black.
TEST_F(Screenshot, FullscreenDrawsTheWholeDisplay) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path shot = scratch("full.png"), log = scratch("full.log");
    const std::string cmd =
        xvfbRun() + " " + WHEELIE_BINARY + " --scene LevelSelection --fullscreen --width 907 --height 680 " +
        "--frames 20 --no-vsync --quiet --data-dir " + scratch("data").string() + " --screenshot " + shot.string();
    ASSERT_EQ(run(cmd, log), 0) << readFile(log);
    const Image img = Image::load(shot);
    ASSERT_EQ(img.width, 1280) << readFile(log);
    ASSERT_EQ(img.height, 720);
    // The screen's clear colour at the top, right of where a 907-wide picture would end, and the
    // last level button in the lower right.
    for (const auto& [x, y] : {std::pair{1200, 10}, std::pair{640, 10}, std::pair{960, 600}}) {
        const auto c = img.mean(x, y, 4);
        EXPECT_GT(c[0] + c[1] + c[2], 30) << x << ", " << y << " is black";
    }
}

// Without a sound card the sound libraries' complaints stay off the console: the game says it
// once, in its own log line, and plays on in silence.
TEST_F(Screenshot, WindowedRunWithoutSoundSaysSoInOneLine) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path log = scratch("sound.log");
    const std::string cmd = xvfbRun() + " " + WHEELIE_BINARY + " --scene GamePlay --frames 5 --no-vsync --data-dir " +
                            scratch("data").string();
    ASSERT_EQ(run(cmd, log, true), 0) << readFile(log);
    const std::string out = readFile(log);
    for (const char* noise : {"ALSA lib", "AL lib", "(EE)", "(WW)"})
        EXPECT_EQ(out.find(noise), std::string::npos) << out;
    int audioLines = 0;
    for (size_t at = out.find("[info] audio:"); at != std::string::npos; at = out.find("[info] audio:", at + 1))
        ++audioLines;
    if (fs::exists("/proc/asound/card0"))
        EXPECT_LE(audioLines, 1) << out;  // a card that cannot be opened is said once too
    else
        EXPECT_EQ(audioLines, 1) << out;
}

// With --fps a window's game time steps by frames, as a script counts them, however fast the
// frames are drawn: scripted sessions land their clicks on the screens they were meant for.
TEST_F(Screenshot, AWindowedRunWithFpsStepsGameTimeByFrames) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path log = scratch("fps.log"), trace = scratch("fps.csv");
    const std::string cmd = xvfbRun() + " " + WHEELIE_BINARY + " --scene MainMenu --frames 40 --fps 20 --no-vsync " +
                            "--watch time.frame --trace " + trace.string() + " --data-dir " + scratch("data").string();
    ASSERT_EQ(run(cmd, log), 0) << readFile(log);
    std::istringstream rows(readFile(trace));
    std::string row;
    std::getline(rows, row);  // the header
    int seen = 0;
    while (std::getline(rows, row)) {
        const long long frame = std::stoll(row.substr(0, row.find(',')));
        const double time = std::stod(row.substr(row.find(',') + 1));
        EXPECT_NEAR(time, static_cast<double>(frame + 1) / 20, 1e-4) << row;
        ++seen;
    }
    EXPECT_EQ(seen, 40);
}

// The GUI pass: a needle turned about the middle of its left edge, as the speed dial does.
// This test draws in a child of this test program started under Xvfb; the child draws and
// saves the frame, the parent checks where the needle went.
constexpr float kNeedleAngle = -60;  // degrees, clockwise on screen from pointing right
constexpr float kPivotX = 400, kPivotY = 300, kNeedleLength = 200;

class NeedleGui : public engine::Component {
    WHEELIE_COMPONENT(NeedleGui)
public:
    void onGui() override {
        engine::Gui& gui = runtime().system<engine::Gui>();
        const engine::GuiMatrix saved = gui.matrix();
        gui.rotateAroundPivot(kNeedleAngle, {kPivotX, kPivotY});
        gui.drawTexture({kPivotX, kPivotY - 10, kNeedleLength, 20}, "arrow");
        gui.setMatrix(saved);
        gui.setColor({1, 1, 0, 1});
        gui.label({20, 20, 400, 60}, "GUI 42", 40);
    }
};

TEST_F(Screenshot, GuiPassTurnsTexturesAboutTheirPivot) {
    if (std::getenv(kChildEnv)) {
        // The child: a window, the renderer, a sky and the needle.
        engine::RuntimeSettings settings;
        settings.assetDir = fs::path(WHEELIE_TEST_DIR).parent_path() / "Assets";
        settings.screenWidth = 800;
        settings.screenHeight = 600;
        settings.headless = false;
        engine::Runtime rt(settings);
        engine::installEngine(rt);
        engine::Window window(engine::WindowSettings{800, 600, "gui test", false, false});
        window.syncScreenSize(rt);
        engine::Renderer renderer(rt);
        rt.setFrameDrawer([&](engine::Runtime&) { renderer.draw(); });
        rt.createObject("Camera").addComponent<engine::Camera>();
        rt.createObject("Needle").addComponent<NeedleGui>();
        for (int i = 0; i < 3; ++i) {
            window.pollEvents(rt);
            rt.frame(1.0f / 60);
            window.swap();
        }
        ASSERT_TRUE(renderer.screenshot(std::getenv(kChildEnv)));
        return;
    }
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path shot = scratch("gui.png"), log = scratch("gui.log");
    fs::remove(shot);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cmd = std::string(kChildEnv) + "=" + shot.string() + " " + xvfbRun() + " " + self +
                            " --gtest_filter=Screenshot.GuiPassTurnsTexturesAboutTheirPivot";
    ASSERT_EQ(run(cmd, log), 0) << readFile(log);
    const Image img = Image::load(shot);
    ASSERT_EQ(img.width, 800) << readFile(log);

    auto redAt = [&](float along) {
        const float a = kNeedleAngle * 3.14159265f / 180;
        const auto c = img.mean(static_cast<int>(kPivotX + std::cos(a) * along),
                                static_cast<int>(kPivotY + std::sin(a) * along), 1);
        return c[0] > 150 && c[1] < 110 && c[2] < 110;
    };
    // Along the turned needle it is red, from near the pivot to near the tip.
    for (float along : {30.0f, 100.0f, 150.0f}) EXPECT_TRUE(redAt(along)) << "needle at " << along << " px";
    // Unturned, or turned the other way, it would lie here instead.
    auto redAtAngle = [&](float deg, float along) {
        const float a = deg * 3.14159265f / 180;
        const auto c = img.mean(static_cast<int>(kPivotX + std::cos(a) * along),
                                static_cast<int>(kPivotY + std::sin(a) * along), 1);
        return c[0] > 150 && c[1] < 110 && c[2] < 110;
    };
    EXPECT_FALSE(redAtAngle(0, 100));
    EXPECT_FALSE(redAtAngle(-kNeedleAngle, 100));
    // The label is drawn in the tint colour (yellow) at the top left.
    bool yellow = false;
    for (int y = 20; y < 70 && !yellow; y += 2)
        for (int x = 20; x < 200 && !yellow; x += 2) {
            const auto c = img.mean(x, y, 0);
            yellow = c[0] > 200 && c[1] > 200 && c[2] < 80;
        }
    EXPECT_TRUE(yellow) << "label text";
}

}  // namespace

// The ride as a player sees it after a second and a half of throttle: track, bike and dials.
TEST_F(Screenshot, RideShowsTheTrackTheBikeAndTheDials) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    // At 60 frames a second its 90 frames are the second and a half of throttle meant above,
    // however fast the start is.
    const Image img = shootRide("ride", 5, 90, " --max-fps 60");
    ASSERT_EQ(img.width, 1280);
    EXPECT_GT(img.distinctColours(), 2000u);
    // Below the start gantry's banner, above the horizon: the bluest of a row of patches, since
    // a cloud may sit on any one of them (the camera widens with the throttle in real time).
    auto sky = img.mean(640, 140, 4);
    for (int x = 420; x <= 860; x += 40) {
        const auto c = img.mean(x, 140, 4);
        if (c[2] - c[0] > sky[2] - sky[0]) sky = c;
    }
    EXPECT_GT(sky[2], sky[0] + 30) << "the sky is blue";
    // The speed dial's face: 0.85 W, 0.8 H, half the 256-pixel texture, dark.
    const auto dial = img.mean(1088 + 64, 576 + 64, 20);
    EXPECT_GT(distance(dial, sky), 100);
    EXPECT_LT(dial[0] + dial[1] + dial[2], 200) << "dial face";
    // The bike and its rider sit in the middle of the lower half: the rider's red jacket stands
    // out from the road around it.
    const auto bike = img.mean(622, 428, 6);
    const auto road = img.mean(420, 600, 6);
    EXPECT_GT(distance(bike, road), 40);
    // Every windowed ride is kept as the last ride's replay.
    const std::string last = readFile(scratch("data") / "replays" / "last-ride.json");
    EXPECT_NE(last.find("\"format\":\"wheelie replay\""), std::string::npos);
}

// A windowed ride, with its real frame times and several physics steps in some frames, rides
// exactly as its replay does headless, and as the replay shown in a window again.
TEST_F(Screenshot, WindowedRideAndItsReplayGiveTheSameTrace) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const fs::path input = scratch("wheelie.json"), replay = scratch("ride.replay.json");
    std::ofstream(input) << R"([{"frame": 0, "key": "W", "down": true}, {"frame": 60, "key": "2", "down": true},
                               {"frame": 100, "key": "F", "down": true}, {"frame": 120, "key": "F", "down": false},
                               {"frame": 150, "key": "2", "down": false}])";
    std::string watch;
    for (const char* w :
         {"Transform.position", "Transform.eulerAngles", "BikeController.bikeSpeed", "BikeController.crashed"})
        watch += std::string(" --watch rigid_bike:") + w;
    const std::string data = " --data-dir " + scratch("data").string();
    const std::string windowed = xvfbRun() + " " + WHEELIE_BINARY +
                                 " --scene GamePlay --frames 200 --no-vsync --input " + input.string() + data + watch +
                                 " --record " + replay.string() + " --trace ";
    ASSERT_EQ(run(windowed + scratch("window.csv").string(), scratch("window.log")), 0)
        << readFile(scratch("window.log"));
    const std::string headless = std::string(WHEELIE_BINARY) + " --headless --quiet" + data + watch + " --replay " +
                                 replay.string() + " --trace " + scratch("headless.csv").string();
    ASSERT_EQ(run(headless, scratch("headless.log")), 0) << readFile(scratch("headless.log"));
    const std::string shown = xvfbRun() + " " + WHEELIE_BINARY + " --no-vsync" + data + watch + " --replay " +
                              replay.string() + " --trace " + scratch("shown.csv").string();
    ASSERT_EQ(run(shown, scratch("shown.log")), 0) << readFile(scratch("shown.log"));
    const std::string trace = readFile(scratch("window.csv"));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 201);
    EXPECT_EQ(trace, readFile(scratch("headless.csv")));
    EXPECT_EQ(trace, readFile(scratch("shown.csv")));
}

// The ride has to look like a place, not flat colour: textured road and grass, clouds, hills and
// scenery leave at most a quarter of the picture in flat blocks (58 % without them).
TEST_F(Screenshot, RideAtFullThrottleIsMostlyTexturedNotFlatColour) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run / Xvfb not installed";
    const Image img = shootRide("ride240", 10, 240);
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    EXPECT_LE(img.flatBlockShare(), 0.25);
    // Above the horizon the sky still reads as sky: bluer than it is red, on average.
    const auto sky = img.mean(640, 90, 60);
    EXPECT_GT(sky[2], sky[0] + 20) << "the sky is blue, clouds and all";
}
