// `cmake --install` into a scratch prefix: the binary, the game's data, the desktop entry, the
// hicolor icons and the metainfo; the installed binary finds its data from its own location,
// run from any folder.
#include "RunHelpers.h"

#include <cstdio>

namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const fs::path& file) {
    const std::string b = readFile(file);
    // A PNG opens with eight signature bytes, "PNG" being bytes 1 to 3, then the IHDR chunk's
    // length and type. Width starts at byte 16 and height at 20, so 24 bytes are needed. Anything
    // else gives {0, 0}, which matches no icon size.
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        // The values are big-endian: 00 00 02 00 is 2 << 8, or 512. Without the cast to unsigned
        // char, a byte from 0x80 up could be negative and fill the higher bits with ones.
        return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
               (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    return {be(16), be(20)};
}

int shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Install, PutsTheGameAndItsDesktopFilesUnderThePrefixAndTheBinaryRunsFromAnywhere) {
    TempDir d;
    // The build folder is taken to be two levels above the binary; cmake --install needs that
    // folder, so moving the binary in the build tree breaks this line.
    const fs::path build = fs::path(WHEELIE_BINARY).parent_path().parent_path(), prefix = d / "prefix";
    ASSERT_EQ(shell("cmake --install " + quote(build.string()) + " --prefix " + quote(prefix.string()) + " >" +
                    quote((d / "install.log").string()) + " 2>&1"),
              0)
        << readFile(d / "install.log");
    const std::string id = "org.wheelie.Wheelie";
    for (const char* f :
         {"bin/wheelie", "share/wheelie/Scenes/GamePlay.scene.json", "share/wheelie/Prefabs/SportBike.prefab.json",
          "share/wheelie/Audio/engine_idle.wav", "share/wheelie/Textures/coin.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;
    EXPECT_FALSE(fs::exists(prefix / "share/wheelie/Scripts")) << "no sources in the data";
    const std::string desktop = readFile(prefix / "share/applications" / (id + ".desktop"));
    for (const char* line : {"Type=Application", "Exec=wheelie", "Icon=org.wheelie.Wheelie", "Categories=Game;"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
    EXPECT_NE(readFile(prefix / "share/metainfo" / (id + ".metainfo.xml")).find("<id>org.wheelie.Wheelie</id>"),
              std::string::npos);
    for (int size : {16, 32, 48, 64, 128, 256, 512}) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(pngSize(prefix / "share/icons/hicolor" / dim / "apps" / (id + ".png")), std::make_pair(size, size))
            << dim;
    }

    // From another folder, with no hint where the data is: it rides, on the installed data.
    fs::create_directories(d / "elsewhere");
    // WHEELIE_ASSETS is unset for the child only, since a value inherited from the developer's
    // shell would point the game at other data and hide a failed lookup.
    const std::string run = "cd " + quote((d / "elsewhere").string()) + " && env -u WHEELIE_ASSETS " +
                            quote((prefix / "bin/wheelie").string()) + " --headless --quiet --data-dir " +
                            quote((d / "data").string()) + " --frames 30 --scene ";
    EXPECT_EQ(shell(run + "GamePlay >/dev/null 2>&1"), 0);
    // With the installed scene gone, the run has to fail and name the path under the prefix. If
    // the game fell back to the source tree's copy, it would start and exit 0 instead.
    fs::remove(prefix / "share/wheelie/Scenes/tolvar_JS.scene.json");
    EXPECT_EQ(shell(run + "tolvar_JS 2>" + quote((d / "err.txt").string())), 2);
    EXPECT_NE(readFile(d / "err.txt").find((prefix / "share/wheelie/Scenes/tolvar_JS.scene.json").string()),
              std::string::npos)
        << readFile(d / "err.txt");
}

}  // namespace
