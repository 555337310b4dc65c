// Property tests: random mutations of the shipped scene and template files, and random bytes,
// give a clear refusal or a valid world; damaged store files give a store the game can use;
// mutated settings, bindings, replays and ghosts give their reader's refusal or values that
// save and load back the same.
// Never a crash, a hang or NaN. ./test runs a few cases with a fixed seed; tools/property_long.sh
// runs many (RC_PARAMS="seed=... max_success=...").
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "Scripts/Ghost.h"
#include "app/DesktopSettings.h"
#include "app/Replay.h"
#include "app/Runner.h"
#include "app/UsageError.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/SceneError.h"
#include "engine/core/SceneFile.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/KeyNames.h"
#include "engine/physics/RigidBody.h"
#include "engine/store/Store.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Small and repeatable unless the caller asks for more; set before rapidcheck reads it.
const bool kDefaultParams = [] {
    ::setenv("RC_PARAMS", "seed=20261224 max_success=12 max_size=40 verbose_progress=0", 0);
    // The value only gives the initializer something to store; the work is the setenv call, which
    // runs before main. Its last argument, 0, leaves a value already in the environment alone.
    return true;
}();

// Reads in binary mode so no byte is changed. A file that cannot be opened gives an empty string,
// not an error.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the old content, and the temporary stream closes before the function returns, so the
// file can be read at once.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Scratch folders of this process, removed when it ends.
struct Scratch {
    // The process id keeps test processes running at the same time out of each other's files.
    fs::path root = fs::temp_directory_path() / ("wheelie_prop_" + std::to_string(::getpid()));
    ~Scratch() {
        std::error_code ec;
        // The overload with an error code reports a failed removal there instead of throwing out
        // of a destructor.
        fs::remove_all(root, ec);
    }
};
Scratch scratchRoot;

// The folder is shared by all cases of a property, so each case overwrites or clears what the one
// before it left.
fs::path scratch(const std::string& name) {
    const fs::path dir = scratchRoot.root / name;
    fs::create_directories(dir);
    return dir;
}

std::vector<fs::path> shippedFiles() {
    std::vector<fs::path> out;
    for (const char* folder : {"Scenes", "Prefabs"})
        for (const auto& e : fs::directory_iterator(app::defaultAssetDir() / folder)) out.push_back(e.path());
    // Directory order is unspecified; sorted, the same seed picks the same file on a given tree.
    std::sort(out.begin(), out.end());
    return out;
}

// One edit of a text: where (a fraction of its length) and what.
struct Mutation {
    int kind;      // 0 flip a byte, 1 delete a span, 2 duplicate a span, 3 insert a token
    double where;  // 0..1
    int length;    // span length or token index
    unsigned char byte;
};

// Values at the edges of what a reader can hold, and pieces of structure. 1e309 overflows a
// double, -1e39 fits a double but not a float, and 1e30 fits a float although its square does not.
// The byte \xff is not valid UTF-8.
const char* const kTokens[] = {"1e309",
                               "-1e39",
                               "18446744073709551615",
                               "[",
                               "{",
                               "]",
                               "}",
                               "\"",
                               ",",
                               ":",
                               "null",
                               "true",
                               "\"template\": \"SportBike\"",
                               "NaN",
                               "\xff",
                               "0",
                               "-",
                               "1e30",
                               "{\"template\": \"SkidMark\"}",
                               "\"children\": [{\"name\": \"x\"}]"};

// Applies the edits in order, each to the result of the one before, so a position is a fraction of
// the text as it is by then.
std::string mutate(std::string text, const std::vector<Mutation>& edits) {
    for (const Mutation& m : edits) {
        // Deletions can use up the text, and size() - 1 would then wrap around to a huge number.
        if (text.empty()) break;
        // With 200 bytes, where 0.25 gives position 50. The minimum keeps a where of 1 on the last
        // byte.
        const size_t at = std::min(text.size() - 1, static_cast<size_t>(m.where * static_cast<double>(text.size())));
        // Spans run from 1 to 64 bytes and stop at the end of the text: length 70 gives 70 % 64 +
        // 1 = 7.
        const size_t span = std::min(text.size() - at, static_cast<size_t>(m.length % 64 + 1));
        switch (m.kind % 4) {
        case 0: text[at] = static_cast<char>(m.byte); break;
        case 1: text.erase(at, span); break;
        // substr makes a copy first, so the text is not inserted from itself while it moves.
        case 2: text.insert(at, text.substr(at, span)); break;
        // The length serves as the token index here: 45 with 20 tokens gives index 5, the closing
        // square bracket.
        default: text.insert(at, kTokens[static_cast<size_t>(m.length) % std::size(kTokens)]); break;
        }
    }
    return text;
}

// inRange leaves out its upper bound, so kind is 0 to 3 and where runs in steps of one
// ten-thousandth up to 0.9999.
rc::Gen<Mutation> genMutation() {
    return rc::gen::build<Mutation>(
        rc::gen::set(&Mutation::kind, rc::gen::inRange(0, 4)),
        rc::gen::set(&Mutation::where, rc::gen::map(rc::gen::inRange(0, 10000), [](int v) { return v / 10000.0; })),
        rc::gen::set(&Mutation::length, rc::gen::inRange(0, 1000)),
        rc::gen::set(&Mutation::byte, rc::gen::arbitrary<unsigned char>()));
}

// Loads the file as a scene and runs a few frames: a refusal is fine, anything else must be a
// world whose bodies are finite.
void loadAndRun(const fs::path& file) {
    // A fresh runtime for each case, so nothing a damaged scene did carries over to the next.
    auto rt = app::makeRuntime(app::defaultAssetDir(), 640, 360, true);
    try {
        rt->loadSceneNow(file.string());
    } catch (const engine::SceneError& e) {
        // A refusal must stay short, even for a big file. Only SceneError counts as one; another
        // exception escapes and fails the property.
        RC_ASSERT(std::string(e.what()).size() < 4000u);
        return;
    }
    // Five frames make about 0.08 seconds. Some values load well and turn infinite or NaN only
    // once the simulation computes with them, so positions are checked afterwards.
    for (int i = 0; i < 5; ++i) rt->frame(1.0f / 60);
    for (engine::RigidBody* b : rt->componentsOfType<engine::RigidBody>()) {
        const engine::Vec3 p = b->transform().position();
        RC_ASSERT(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

RC_GTEST_PROP(LoaderProperty, MutatedShippedFilesGiveARefusalOrAWorld, ()) {
    // Listed on the first case and kept for the rest. Templates are in the list too and are loaded
    // as scenes like the others.
    static const std::vector<fs::path> files = shippedFiles();
    static const fs::path dir = scratch("mutated");
    const size_t pick = *rc::gen::inRange<size_t>(0, files.size());
    // The list may be empty, in which case the file is loaded unchanged.
    const auto edits = *rc::gen::container<std::vector<Mutation>>(genMutation());
    const fs::path file = dir / "m.scene.json";
    writeBytes(file, mutate(readBytes(files[pick]), edits));
    loadAndRun(file);
}

RC_GTEST_PROP(LoaderProperty, RandomBytesGiveARefusal, ()) {
    static const fs::path dir = scratch("bytes");
    const std::string bytes = *rc::gen::container<std::string>(rc::gen::arbitrary<char>());
    const fs::path file = dir / "r.scene.json";
    writeBytes(file, bytes);
    // Accepts a world as well as a refusal, so this property fails on a foreign exception or a
    // body that is not finite.
    loadAndRun(file);
}

RC_GTEST_PROP(StoreProperty, DamagedStoresStillOpen, ()) {
    static const fs::path dir = scratch("store");
    // Built once and copied for each case: a closed store with known values, read back as bytes.
    static const std::string good = [] {
        const fs::path f = dir / "good.db";
        engine::Log log;
        {
            // The inner block closes this store before the file is opened again below.
            engine::Store s(f, log);
            s.setInt("PlayerCoins", 500);
            s.setFloat("Music", 0.5f);
            // Forty values of 100 characters give the damage at least 4000 bytes of content to
            // land in.
            for (int i = 0; i < 40; ++i)
                s.setString("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
        }
        // Fold the journal in, so the bytes below are the whole store.
        engine::Store(f, log);
        return readBytes(f);
    }();
    std::string bytes = good;
    const auto flips = *rc::gen::container<std::vector<std::pair<int, unsigned char>>>(
        rc::gen::pair(rc::gen::inRange(0, static_cast<int>(bytes.size())), rc::gen::arbitrary<unsigned char>()));
    // Sets bytes rather than flipping bits; if a position comes up twice, the later value stays.
    for (const auto& [at, b] : flips) bytes[static_cast<size_t>(at)] = static_cast<char>(b);
    // One case in four is also cut short. The new size is below the old one, down to an empty
    // file.
    if (*rc::gen::inRange(0, 4) == 0) bytes.resize(*rc::gen::inRange<size_t>(0, bytes.size()));

    const fs::path data = dir / "case";
    // Removes the whole folder, not just the store, so files an earlier case left beside it cannot
    // influence this one.
    fs::remove_all(data);
    fs::create_directories(data);
    writeBytes(data / "p.db", bytes);
    engine::Log log;
    {
        engine::Store s = engine::Store::openOrInMemory(data / "p.db", log);
        // The value is not compared, since the damage may have changed or lost it; the read just
        // has to return.
        s.getInt("PlayerCoins");
        s.setInt("after", 1);
        s.save();
    }
    // Whatever was found, the game's own file opens cleanly next time.
    engine::Log again;
    engine::Store s = engine::Store::openOrInMemory(data / "p.db", again);
    // The value written after the damage must be in the file, so the first open may not end with a
    // store that lives in memory alone.
    RC_ASSERT(s.getInt("after") == 1);
}

// ---- settings, bindings, replays and ghosts ------------------------------------------------

// Valid files of each kind, to be mutated.
const std::string kWindow =
    R"({"width": 1600, "height": 900, "fullscreen": false, "vsync": true, "maxFps": 75, "theme": "dark"})";
const std::string kBindings = R"({"W": "I", "S": "K", "2": "Space", "Right Shift": "Keypad 1"})";

// Holds one of each part a replay can carry here: a stored value, a constant, an action, a key, an
// axis and a change of size, so mutations can hit any of them.
std::string validReplay() {
    app::Replay r;
    r.data = "0123456789abcdef";
    r.scene = "GamePlay";
    r.store["PlayerCoins"] = {"int", 500};
    r.constants["GameConstant.Bikeselection"] = 1;
    r.actions = engine::Json::array({{{"frame", 3}, {"call", "GameManager.Pause"}}});
    for (int i = 0; i < 6; ++i) {
        app::ReplayFrame f{1.0f / 60, {}};
        if (i == 1) f.input.push_back({engine::InputEvent::Kind::Key, "W", true});
        if (i == 2) f.input.push_back({engine::InputEvent::Kind::GamepadAxis, "Vertical", false, 0.5f});
        // The comma puts both assignments under the one condition.
        if (i == 4) f.width = 1024, f.height = 768;
        r.frames.push_back(f);
    }
    return r.toJson().dump();
}

std::string validGhost() {
    Ghost::Track t{3, 1, 0.04f, {}};
    // Each rotation has length 1, as the property on ghosts demands of what it loads.
    for (int i = 0; i < 5; ++i) t.poses.push_back({{static_cast<float>(i), 0.5f, -2.0f}, engine::Quat(1, 0, 0, 0)});
    return Ghost::toJson(t).dump();
}

RC_GTEST_PROP(SettingsProperty, MutatedWindowSettingsGiveSaneValuesThatSaveAndLoadBack, ()) {
    static const fs::path dir = scratch("window");
    const auto edits = *rc::gen::container<std::vector<Mutation>>(genMutation());
    // Clears what an earlier case may have left under this name, so each case starts alike.
    fs::remove_all(dir / "w.json.bad");
    writeBytes(dir / "w.json", mutate(kWindow, edits));
    std::string error;
    const app::WindowPrefs p = app::loadWindowPrefs(dir / "w.json", error);
    // Checked whether or not error was set: even a refused file must give a window size in range.
    RC_ASSERT(p.width >= 64 && p.width <= 16384 && p.height >= 64 && p.height <= 16384);
    RC_ASSERT(!p.maxFps || (*p.maxFps >= 1 && *p.maxFps <= 1000));
    // Writes over the mutated file, so the second load must succeed without an error whatever the
    // first one met.
    app::saveWindowPrefs(dir / "w.json", p);
    std::string again;
    const app::WindowPrefs back = app::loadWindowPrefs(dir / "w.json", again);
    RC_ASSERT(again.empty());
    RC_ASSERT(back.width == p.width && back.height == p.height && back.vsync == p.vsync && back.maxFps == p.maxFps);
    // What the file held besides the known fields is still there.
    for (const auto& [key, value] : p.kept.items())
        if (key != "width" && key != "height" && key != "fullscreen" && key != "vsync" && key != "maxFps")
            RC_ASSERT(back.kept.contains(key) && back.kept[key] == value);
}

RC_GTEST_PROP(SettingsProperty, MutatedBindingsAreRefusedOrNameOnlyKeys, ()) {
    static const fs::path dir = scratch("bindings");
    const auto edits = *rc::gen::container<std::vector<Mutation>>(genMutation());
    writeBytes(dir / "b.json", mutate(kBindings, edits));
    std::string error;
    const engine::KeyBindings b = engine::KeyBindings::load(dir / "b.json", error);
    if (!error.empty()) {
        // A refusal is total: no binding from the readable part of the file may remain.
        RC_ASSERT(b.empty());
        return;
    }
    const engine::Json bound = b.toJson();
    for (const auto& [game, physical] : bound.items()) {
        RC_ASSERT(engine::isKeyName(game));
        RC_ASSERT(engine::isKeyName(physical.get<std::string>()));
        // The reverse lookup must agree: with "W" bound to "I", gameKey("I") gives "W". Two game
        // keys on one physical key would fail here.
        RC_ASSERT(b.gameKey(physical.get<std::string>()) == game);
    }
    b.save(dir / "b2.json");
    RC_ASSERT(engine::KeyBindings::load(dir / "b2.json", error).toJson() == b.toJson());
}

RC_GTEST_PROP(SettingsProperty, MutatedReplaysAreRefusedAsUsageErrorsOrPlayBackTheSame, ()) {
    static const fs::path dir = scratch("replay");
    static const std::string valid = validReplay();
    const auto edits = *rc::gen::container<std::vector<Mutation>>(genMutation());
    writeBytes(dir / "r.json", mutate(valid, edits));
    app::Replay r;
    try {
        r = app::Replay::load(dir / "r.json");
    } catch (const app::UsageError& e) {
        // The message must name the file, so a user can tell which replay was refused.
        RC_ASSERT(std::string(e.what()).find((dir / "r.json").string()) != std::string::npos);
        return;
    }
    RC_ASSERT(r.frames.size() <= app::Replay::kMaxFrames);
    // A step of zero, a negative one or NaN fails this too, as comparisons with NaN are false.
    for (const app::ReplayFrame& f : r.frames) RC_ASSERT(f.dt > 0 && f.dt <= 10);
    r.save(dir / "again.json");
    // Compares the JSON forms, which covers all that toJson writes without naming the fields.
    RC_ASSERT(app::Replay::load(dir / "again.json").toJson() == r.toJson());
}

RC_GTEST_PROP(SettingsProperty, MutatedGhostsAreRefusedOrHoldFiniteRotations, ()) {
    static const fs::path dir = scratch("ghost");
    static const std::string valid = validGhost();
    const auto edits = *rc::gen::container<std::vector<Mutation>>(genMutation());
    writeBytes(dir / "g.json", mutate(valid, edits));
    Ghost::Track t;
    try {
        t = Ghost::load(dir / "g.json");
    } catch (const std::invalid_argument&) {
        return;
    } catch (const engine::JsonReadError&) {
        return;
    }
    for (const Ghost::Pose& p : t.poses) {
        RC_ASSERT(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
        // The tolerance leaves room for float rounding. A NaN in the rotation makes the comparison
        // false, so it is caught without a test of its own.
        RC_ASSERT(std::fabs(glm::length(p.rotation) - 1.0f) < 1e-3f);
    }
    writeBytes(dir / "again.json", Ghost::toJson(t).dump());
    // The round trip compares the number of poses, not their values.
    RC_ASSERT(Ghost::load(dir / "again.json").poses.size() == t.poses.size());
}

}  // namespace
