// The modules' includes against layering.txt: the tree itself keeps to it, and a small fixture
// tree with one of each fault shows what the check reports.
#include "Layering.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(Layering, TheTreeKeepsToTheLayeringFileWithoutCycles) {
    const fs::path root = WHEELIE_SOURCE_DIR;
    const auto problems = layering::check(root, root / "layering.txt");
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(Layering, FixtureFaultsAreNamedByFileAndLine) {
    const fs::path fixture = fs::path(WHEELIE_TEST_DIR) / "layering" / "fixture";
    const auto problems = layering::check(fixture, fixture / "layering.txt");
    const std::vector<std::string> expected = {
        // engine -> game, a lower module reaching up, a cycle, a module the file does not list
        "engine/core/Object.cpp:2: core may not include physics (engine/physics/Body.h)",
        "engine/core/Object.h:4: core may not include game (Assets/Scripts/Player.h)",
        "engine/physics/Body.h:3: physics may not include render (engine/render/Mesh.h)",
        "engine/sound/Mixer.cpp:1: module sound is not in the layering file",
        "engine/physics/Body.h:2: closes the cycle core -> game -> render -> physics -> core",
        "engine/physics/Body.h:3: closes the cycle render -> physics -> render",
    };
    EXPECT_EQ(joined(problems), joined(expected));
}

TEST(Layering, MalformedLayeringFileNamesItsLine) {
    const fs::path file =
        fs::temp_directory_path() /
        ("wheelie_layering_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    for (const char* text : {"core: math\nno colon here\n", "core: math\ncore: input\n", "two words: math\n"}) {
        std::ofstream(file) << text;
        try {
            layering::readLayering(file);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.string() + ":"), std::string::npos) << e.what();
        }
    }
    fs::remove(file);
}

}  // namespace
