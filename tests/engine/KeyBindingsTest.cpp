// Key bindings: which physical key acts as which game key, the file they live in, and bad files.
#include "engine/input/KeyBindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using engine::Json;
using engine::KeyBindings;

namespace {

TEST(KeyBindings, MapPhysicalKeysToGameKeysBothWays) {
    // In the file the game key stands first and the physical key second: W is played with I, and S
    // with W. The physical S is then left without a role and maps to an empty name.
    const KeyBindings b = KeyBindings::fromJson(Json::parse(R"({"W": "I", "S": "W", "Right Shift": "K"})"));
    const struct {
        const char* physical;
        const char* game;
    } cases[] = {
        {"I", "W"},           {"i", "W"},          {"W", "S"}, {"S", ""},
        {"K", "Right Shift"}, {"right shift", ""}, {"2", "2"}, {"Up", "Up"},
    };
    for (const auto& c : cases) EXPECT_EQ(b.gameKey(c.physical), c.game) << c.physical;
    EXPECT_EQ(b.physicalKey("W"), "I");
    EXPECT_EQ(b.physicalKey("s"), "W");
    EXPECT_EQ(b.physicalKey("2"), "2");
    EXPECT_EQ(b.physicalKey("I"), "") << "I acts as W, so no longer as itself";
}

TEST(KeyBindings, BindingMovesAKeyAndNeverLeavesOnePhysicalKeyOnTwoGameKeys) {
    KeyBindings b;
    b.bind("W", "I");
    b.bind("F", "I");  // I moves to F; W acts as itself again
    EXPECT_EQ(b.gameKey("I"), "F");
    EXPECT_EQ(b.gameKey("W"), "W");
    EXPECT_EQ(b.physicalKey("W"), "W");
    b.bind("F", "F");  // back to its own key: nothing to keep
    EXPECT_TRUE(b.empty());
    b.bind("2", "Space");
    EXPECT_EQ(b.toJson(), Json::parse(R"({"2": "Space"})"));
    EXPECT_THROW(b.bind("", "X"), std::invalid_argument);
}

// Gives file tests a directory named after the process id, so test processes running side by side
// do not share files. It is removed with its contents after each test.
struct BindingsFile : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wheelie_bindings_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST(KeyBindings, KeysOfEveryKindAndLayoutAreKeyNames) {
    // The escaped character in the JSON text is decoded to two UTF-8 bytes, the same two that the
    // lookup below spells out.
    const KeyBindings b = KeyBindings::fromJson(
        Json::parse(R"({"W": "keypad 8", "Right Shift": "Left Ctrl", "2": "F12", "S": "\u00d6", "A": ";"})"));
    EXPECT_EQ(b.gameKey("Keypad 8"), "W");
    EXPECT_EQ(b.gameKey("\xc3\x96"), "S");  // a key of another layout, named by its character
    EXPECT_EQ(b.gameKey(";"), "A");
}

TEST_F(BindingsFile, SavedBindingsLoadBackAndAnAbsentFileIsNoError) {
    KeyBindings b;
    b.bind("W", "I");
    // The fixture creates only the outer directory, so save has to create the one below it.
    b.save(dir / "sub" / "bindings.json");
    std::string error;
    EXPECT_EQ(KeyBindings::load(dir / "sub" / "bindings.json", error).gameKey("I"), "W");
    EXPECT_EQ(error, "");
    EXPECT_TRUE(KeyBindings::load(dir / "none.json", error).empty());
    EXPECT_EQ(error, "");
}

TEST_F(BindingsFile, ABadFileIsIgnoredWithAMessageNamingItAndWhatIsWrong) {
    // Each row holds a file's text and a part of the message it must produce. Names are compared
    // without regard to case, which is why "I" and "i" clash.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"{\"W\": ", "not JSON"},
        {"[\"W\", \"I\"]", "expected an object"},
        {"{\"W\": 5}", "\"W\": expected the name of a physical key"},
        {"{\"W\": \"\"}", "must be a key name of 1 to 32 characters"},
        {"{\"W\": \"I\", \"S\": \"i\"}", "\"I\" acts as both \"S\" and \"W\""},
        // Names no key goes by: W would stop driving, or Fly match nothing.
        {"{\"Fly\": \"W\"}", "\"Fly\" is not a game key"},
        {"{\"W\": \"NoSuchKey\"}", "\"W\": \"NoSuchKey\" is not the name of a key"},
        {"{\"W\": \"I\", \"2\": \"Keypad 99\"}", "\"Keypad 99\" is not the name of a key"},
    };
    for (const auto& c : cases) {
        const auto file = dir / "bindings.json";
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before load opens the file.
        std::ofstream(file, std::ios::trunc) << c.text;
        std::string error;
        EXPECT_TRUE(KeyBindings::load(file, error).empty()) << c.text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("the default keys apply"), std::string::npos) << error;
    }
}

}  // namespace
