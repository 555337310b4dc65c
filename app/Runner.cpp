/*
 * Sets up one run of the game from the command line, drives it frame by frame and writes out what
 * it produced. The constructor takes one of two paths: a live run with its store opened from the
 * data folder, or a replay with its store in memory. Both hook feedFrame in ahead of input
 * polling, where replayed or scripted input goes in and a live run's input is moved into its
 * recordings. After the frame, afterFrame adds the frame's time to the recordings, keeps a best
 * ride and writes the trace row. finish comes last, as it saves the state the frames left behind.
 */
#include "app/Runner.h"

#include "Game.h"
#include "Scripts/GameManager.h"
#include "Scripts/Ghost.h"
#include "Scripts/Leaderboard.h"
#include "Scripts/PersonalBest.h"
#include "app/AdOverlay.h"
#include "app/DesktopSettings.h"
#include "app/LeaderboardSettings.h"
#include "app/RivalGhost.h"
#include "app/UsageError.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/AtomicWrite.h"
#include "engine/core/JsonRead.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"
#include "engine/ui/UiSystem.h"

#include "engine/core/Runtime.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace app {

using engine::Json;

const char* const kFirstScene = "MainMenu";

std::filesystem::path defaultAssetDir() {
    // The environment wins over the installed folder, and that over the path built in; a variable
    // that is set but empty counts as not set.
    if (const char* env = std::getenv("WHEELIE_ASSETS"); env && *env) return env;
    // Installed: the data sits in share/wheelie beside the binary's bin/, wherever that was put.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The first parent_path drops the file name and the second drops bin, so
        // /opt/game/bin/wheelie gives /opt/game/share/wheelie.
        const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "wheelie";
        // The folder counts only if it has a Scenes folder, so a binary run from a build tree
        // falls through to the built-in path.
        if (std::filesystem::is_directory(installed / "Scenes", ec)) return installed;
    }
    return WHEELIE_ASSET_DIR;
}

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "wheelie";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/wheelie";
    // The last resort when neither variable has a value: the store then depends on the folder the
    // game was started from.
    return std::filesystem::current_path() / ".wheelie";
}

// Live runs and replays both build their runtime here, so both get the engine, the game and the
// overlay installed in the same order.
std::unique_ptr<engine::Runtime> makeRuntime(const std::filesystem::path& assetDir, int width, int height,
                                             bool headless, std::shared_ptr<const engine::SceneFileCache> sceneFiles) {
    engine::RuntimeSettings s;
    s.sceneFiles = std::move(sceneFiles);
    s.assetDir = assetDir;
    s.screenWidth = width;
    s.screenHeight = height;
    s.headless = headless;
    auto rt = std::make_unique<engine::Runtime>(s);
    engine::installEngine(*rt);
    installGame(*rt);
    installAdOverlay(*rt);
    return rt;
}

PreparedData PreparedData::of(const std::filesystem::path& assetDir) {
    // A run that is handed a fingerprint does not work it out again: startReplay and
    // startRecording do so only when the prepared one is empty.
    return {gameDataFingerprint(assetDir), engine::SceneFileCache::preload(assetDir)};
}

namespace {

// Only the first '=' splits, so "a=b=c" gives "a" and "b=c". An empty value passes here and is
// left to the parser, while an empty name is refused.
std::pair<std::string, std::string> splitAssignment(const std::string& s, const char* option) {
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError(std::string(option) + " " + s + ": expected NAME=VALUE");
    return {s.substr(0, eq), s.substr(eq + 1)};
}

// The text is read as JSON, so a string needs its own quotes: a bare word is refused rather than
// taken as text.
Json parseValue(const std::string& text, const std::string& what) {
    try {
        return engine::parseJsonText(text, what);
    } catch (const engine::JsonReadError& e) {
        throw UsageError(what + ": \"" + text +
                         "\" is not a value (5 is an int, 5.0 a float, \"text\" a string): " + e.what());
    }
}

// Whole numbers too big for the parser's integers arrive as floats: they are still meant as ints.
bool writtenAsWholeNumber(const std::string& text) { return text.find_first_of(".eE") == std::string::npos; }

void writeStoreValue(engine::Store& store, const std::string& key, const Json& v, const std::string& text,
                     const std::string& what) {
    // Keys and strings go into the report's JSON, which must be UTF-8.
    if (!engine::validUtf8(key)) throw UsageError(what + ": the key is not valid UTF-8");
    // The type follows how the number was written. 5 is an int; 99999999999999999999999 arrives as
    // a float but has no '.', 'e' or 'E', so it is refused as too big an int rather than stored as
    // a rounded float. 5.0 and 1e3 go on to the float branch.
    if (v.is_number_integer() || (v.is_number_float() && writtenAsWholeNumber(text))) {
        const std::optional<int> i = engine::jsonInt(v);
        if (!i) throw UsageError(what + ": the int does not fit in 32 bits");
        store.setInt(key, *i);
    } else if (v.is_number_float()) {
        const std::optional<float> f = engine::jsonFloat(v);
        if (!f) throw UsageError(what + ": the float is out of range");
        store.setFloat(key, *f);
    } else if (v.is_string()) {
        store.setString(key, v.get<std::string>());
    } else {
        // Valid JSON of the other kinds ends here: true, null, arrays and objects.
        throw UsageError(what + ": the store takes ints, floats and strings");
    }
}

Json guiCallJson(const engine::GuiCall& c) {
    Json j;
    j["kind"] = c.kind == engine::GuiCall::Kind::Label ? "label" : "texture";
    if (c.kind == engine::GuiCall::Kind::Label)
        j["text"] = c.text;
    else
        j["texture"] = c.texture;
    j["rect"] = {c.rect.x, c.rect.y, c.rect.width, c.rect.height};
    j["angle"] = c.angle;
    j["pivot"] = {c.pivot.x, c.pivot.y};
    j["color"] = {c.color.r, c.color.g, c.color.b, c.color.a};
    j["fontSize"] = c.fontSize;
    return j;
}

Json storeValueJson(const engine::StoreValue& v) {
    // The JSON value takes the type the store holds, so a float 5 shows as 5.0 in the report and
    // an int 5 as 5.
    return std::visit([](const auto& x) { return Json(x); }, v);
}

// Tells the run that a scene was replaced, before the new scene's objects wake.
struct SceneLoadWatch : engine::System {
    std::function<void(engine::Runtime&)> onLoad;
    void sceneReplaced(engine::Runtime& rt) override {
        if (onLoad) onLoad(rt);
    }
};

// The same file as `a`, as far as can be told before either is written.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // When both exist the files themselves are compared, so two hard links to one file count as
    // the same. When either is missing only the resolved paths can tell.
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) return std::filesystem::equivalent(a, b, ec);
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

}  // namespace

// The constructor calls this before it opens the store or the trace, so an output that would
// overwrite an input is refused while that input is still whole.
void checkOutputs(const Options& o, const std::filesystem::path& dataDir) {
    const std::pair<const char*, std::filesystem::path> outputs[] = {
        {"--trace", o.trace}, {"--report", o.report}, {"--record", o.record}, {"--screenshot", o.screenshot}};
    std::vector<std::pair<const char*, std::filesystem::path>> inputs = {{"--input", o.inputScript},
                                                                         {"--replay", o.replay}};
    // The scene is compared as a file only when it is written like one, with a slash or a .json
    // ending; a bare name such as MainMenu is not a path.
    if (o.scene.find('/') != std::string::npos || o.scene.ends_with(".json")) inputs.push_back({"--scene", o.scene});
    // No option names these files, but an output written over one of them would damage the
    // player's progress, so they count as inputs too.
    for (const char* kept : {"progress.db", "progress.db-wal", "progress.db.last-good"})
        inputs.push_back({"store", dataDir / kept});
    for (size_t i = 0; i < std::size(outputs); ++i) {
        const auto& [name, file] = outputs[i];
        if (file.empty()) continue;
        const std::string label = std::string(name) + " " + file.string() + ": ";
        std::error_code ec;
        if (std::filesystem::is_symlink(file, ec)) throw UsageError(label + "a link; give the file itself");
        if (const std::string why = engine::unwritableReason(file); !why.empty())
            throw UsageError(label + "cannot be written (" + why + ")");
        // A bare file name has an empty parent, which stands for the current folder. --record is
        // exempt from the check that the folder exists.
        const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
        if (std::string(name) != "--record" && !std::filesystem::is_directory(folder, ec))
            throw UsageError(label + "cannot be written (no such folder)");
        for (const auto& [inName, in] : inputs)
            if (!in.empty() && sameFile(file, in))
                throw UsageError(label + "is the " + inName + " file; it would be written over");
        // Looking only at the earlier outputs still covers each pair once: --report is compared
        // with --trace, and --record with both.
        for (size_t k = 0; k < i; ++k)
            if (!outputs[k].second.empty() && sameFile(file, outputs[k].second))
                throw UsageError(label + "is also the " + outputs[k].first + " file");
    }
}

// The order of the steps matters: the store is opened before --store-set writes into it, and the
// stored values and constants are in place before the first scene loads, so the scene's objects
// wake with them. A bad option throws, and no frame has run by then.
Run::Run(const Options& options, PreparedData prepared) : options_(options), prepared_(std::move(prepared)) {
    const std::filesystem::path assets = options.assetDir.empty() ? defaultAssetDir() : options.assetDir;
    if (!std::filesystem::is_directory(assets / "Scenes"))
        throw UsageError("the game's data folder " + assets.string() + " has no Scenes/ (use --assets)");
    const std::filesystem::path dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    checkOutputs(options, dataDir);
    // A replay does its own set-up and skips the rest. It therefore takes no lock on the data
    // folder, opens no store there, sets up no leaderboard and records nothing.
    if (!options.replay.empty()) {
        startReplay(assets);
        return;
    }
    if (!options.ghostOut.empty()) throw UsageError("--ghost-out goes with --replay");
    runtime_ = makeRuntime(assets, options.width, options.height, options.headless, prepared_.sceneFiles);
    engine::Runtime& rt = *runtime_;
    rt.log().setEcho(!options.quiet && !options.headless);
    openStore(dataDir);
    for (const std::string& s : options.storeSets) {
        auto [key, text] = splitAssignment(s, "--store-set");
        writeStoreValue(rt.system<engine::Store>(), key, parseValue(text, "--store-set " + s), text,
                        "--store-set " + s);
    }
    rt.system<engine::Store>().save();
    for (const std::string& s : options.constants) {
        auto [name, text] = splitAssignment(s, "--constant");
        // Only values the registry knows can be set; one that the value's setter refuses with
        // invalid_argument also ends as a usage error.
        const engine::StaticInfo* info = rt.registry().findStatic(name);
        if (!info) throw UsageError("--constant " + s + ": no process-wide value " + name);
        try {
            info->set(parseValue(text, "--constant " + s));
        } catch (const std::invalid_argument& e) {
            throw UsageError("--constant " + s + ": " + e.what());
        }
    }
    if (!options.inputScript.empty()) script_ = InputScript::load(options.inputScript);
    // Windowed rides are always kept as the last ride's replay; with a leaderboard, every ride
    // is recorded, since its best is submitted with its replay.
    const bool online = configureLeaderboard(assets, dataDir);
    // This has to come before the scene load: the whole run's snapshot must show the state the
    // scene starts from, and the load watch must be in place to see that load.
    if (!options.record.empty() || !options.headless || online) startRecording(assets, dataDir);

    try {
        rt.loadSceneNow(options.scene.empty() ? kFirstScene : options.scene);
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    for (const std::string& w : options.watches) watches_.push_back(Watch::parse(rt, w));
    openTrace();
    // The hook holds a pointer to this run, so the run must outlive the runtime's frames and stay
    // at the same address.
    rt.setBeforePoll([this](engine::Runtime& polled) { feedFrame(polled); });
}

// The data folder is this process's alone while it runs; the store opens under its lock.
void Run::openStore(const std::filesystem::path& dataDir) {
    engine::Runtime& rt = *runtime_;
    std::string busy;
    // A folder in use stops the run here, before the database is opened. The lock is kept in a
    // member so that it lasts beyond this function.
    lock_ = engine::FolderLock::acquire(dataDir, busy);
    if (!busy.empty()) throw DataFolderBusy(busy);
    // This replaces the in-memory store the runtime was built with, so anything written to that
    // one earlier would be lost.
    rt.system<engine::Store>() = engine::Store::openOrInMemory(dataDir / "progress.db", rt.log());
}

// The header has one column per watch, so watches_ must be filled before this is called.
// afterFrame writes its cells in the same order; watches a and b give "frame,time,a,b".
void Run::openTrace() {
    if (options_.trace.empty()) return;
    trace_.open(options_.trace, std::ios::binary | std::ios::trunc);
    if (!trace_) throw UsageError("--trace " + options_.trace.string() + ": cannot be written");
    trace_ << "frame,time";
    for (const Watch& w : watches_) trace_ << "," << csvCell(Json(w.path()));
    trace_ << "\n";
}

// leaderboard.json in the config folder, with --leaderboard and --player over it. Headless runs
// use a server only when the command line names one, so tests never reach the player's.
bool Run::configureLeaderboard(const std::filesystem::path& assets, const std::filesystem::path& dataDir) {
    const Options& o = options_;
    // Both options are checked before the early return for headless runs, so a bad --player is
    // refused even where no leaderboard would be used.
    if (o.leaderboard && *o.leaderboard != "off" && !Leaderboard::normaliseServer(*o.leaderboard))
        throw UsageError("--leaderboard " + *o.leaderboard + ": expected an http:// or https:// address, or off");
    if (o.player && !Leaderboard::validName(*o.player))
        throw UsageError("--player " + *o.player + ": expected 1 to 24 letters, digits, spaces, '-', '_' or '.'");
    if (o.headless && !o.leaderboard) return false;
    const std::filesystem::path configDir = o.configDir.empty() ? defaultConfigDir() : o.configDir;
    std::string error;
    LeaderboardSettings settings = loadLeaderboardSettings(configDir / "leaderboard.json", error);
    if (!error.empty()) runtime_->log().error(error);
    // "off" becomes an empty server, which ends in the return below even when the settings file
    // names one.
    if (o.leaderboard) settings.server = *o.leaderboard == "off" ? "" : *o.leaderboard;
    if (o.player) settings.name = *o.player;
    if (settings.server.empty()) return false;
    Leaderboard& board = runtime_->system<Leaderboard>();
    // The board keeps this function after the constructor has returned, so it captures its own
    // copy of assets rather than a reference.
    board.setGhostMaker([assets](const std::filesystem::path& replay, const std::filesystem::path& ghost) {
        return rideRivalGhost(assets, replay, ghost);
    });
    board.configure({settings.server, settings.name, configDir / "leaderboard-account.json",
                     dataDir / "leaderboard-queue", dataDir / "replays"});
    return board.online();
}

// Puts back the state the replay was taken in. Screen size, store, constants and clock all go in
// before the scene load, because objects that wake may read them.
void Run::startReplay(const std::filesystem::path& assets) {
    const Options& o = options_;
    // Each pair is an option that would compete with what the replay fixes; the first one given is
    // named in the error.
    for (const auto& [given, name] : {std::pair{!o.scene.empty(), "--scene"},
                                      {!o.inputScript.empty(), "--input"},
                                      {!o.storeSets.empty(), "--store-set"},
                                      {!o.constants.empty(), "--constant"},
                                      {!o.record.empty(), "--record"}})
        if (given)
            throw UsageError(
                std::string("--replay takes the scene, input, selections and store from the replay; drop ") + name);
    replay_ = Replay::load(o.replay);
    const Replay& r = *replay_;
    const std::string here = prepared_.fingerprint.empty() ? gameDataFingerprint(assets) : prepared_.fingerprint;
    if (r.data != here)
        throw UsageError("replay " + o.replay.string() + ": recorded with other game data (" + r.data + ", here " +
                         here + "), so it would not ride the same");
    runtime_ = makeRuntime(assets, r.width, r.height, o.headless, prepared_.sceneFiles);
    engine::Runtime& rt = *runtime_;
    rt.log().setEcho(!o.quiet && !o.headless);
    // The store stays in memory: playing a ride back never touches the player's progress.
    try {
        // Each entry is a type name and a value, such as ["int", 5], in the form snapshot writes.
        // The name decides the setter, so a float with a whole value does not come back as an int.
        for (const auto& [key, v] : r.store.items()) {
            if (v[0] == "int")
                rt.system<engine::Store>().setInt(key, v[1].get<int>());
            else if (v[0] == "float")
                rt.system<engine::Store>().setFloat(key, v[1].get<float>());
            else
                rt.system<engine::Store>().setString(key, v[1].get<std::string>());
        }
        rt.system<engine::Store>().save();
        for (const auto& [name, v] : r.constants.items()) {
            const engine::StaticInfo* info = rt.registry().findStatic(name);
            if (!info) throw UsageError("replay " + o.replay.string() + ": constants: no process-wide value " + name);
            info->set(v);
        }
        // The recorded actions become this run's script, so feedFrame applies them just as it does
        // those of --input.
        script_ = InputScript::parse(r.actions, "replay " + o.replay.string() + ": actions");
    } catch (const std::invalid_argument& e) {
        throw UsageError("replay " + o.replay.string() + ": " + e.what());
    }
    engine::Time& clock = rt.time();
    // A ride may have begun in the middle of a run, so the clock takes up the recorded times and
    // time scale instead of starting at zero. The frame count is left alone, as the replay's
    // frames are indexed from the start of this run.
    clock.time = r.clock.time;
    clock.unscaledTime = r.clock.unscaledTime;
    clock.physicsSteps = r.clock.physicsSteps;
    clock.timeScale = r.clock.timeScale;
    try {
        rt.loadSceneNow(r.scene);
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    for (const std::string& w : o.watches) watches_.push_back(Watch::parse(rt, w));
    openTrace();
    // Input stays muted for the whole replay; feedFrame lifts this only while it feeds the
    // recorded events, so live input does not mix with them.
    rt.system<engine::Input>().setMuted(true);
    rt.setBeforePoll([this](engine::Runtime& polled) { feedFrame(polled); });
}

// What shapes a run from this moment: the screen, the selections, the store and the clock.
Replay Run::snapshot(const std::string& scene) {
    engine::Runtime& rt = *runtime_;
    Replay r;
    // fingerprint_ must already be set, which startRecording does before it takes its first
    // snapshot. Frames and actions are left empty here: the callers fill in the actions, and the
    // frames are collected apart.
    r.data = fingerprint_;
    r.scene = scene;
    r.width = rt.screenWidth();
    r.height = rt.screenHeight();
    for (const std::string& name : rt.registry().staticNames())
        r.constants[name] = rt.registry().findStatic(name)->get();
    for (const auto& [key, v] : rt.system<engine::Store>().entries()) {
        // The type is stored beside the value, as in ["float", 5.0], because startReplay picks the
        // store's setter by it.
        if (const int* i = std::get_if<int>(&v))
            r.store[key] = {"int", *i};
        else if (const float* f = std::get_if<float>(&v))
            r.store[key] = {"float", *f};
        else
            r.store[key] = {"string", std::get<std::string>(v)};
    }
    const engine::Time& t = rt.time();
    r.clock = {t.time, t.unscaledTime, t.physicsSteps, t.timeScale};
    return r;
}

void Run::startRecording(const std::filesystem::path& assets, const std::filesystem::path& dataDir) {
    engine::Runtime& rt = *runtime_;
    fingerprint_ = prepared_.fingerprint.empty() ? gameDataFingerprint(assets) : prepared_.fingerprint;
    const std::string firstScene = options_.scene.empty() ? kFirstScene : options_.scene;
    Recording whole{snapshot(firstScene), {}};
    whole.replay.actions = actionsBesideInput(script_);
    whole.width = whole.replay.width;
    whole.height = whole.replay.height;
    recording_ = std::move(whole);
    // Without --record the run goes to one fixed file, so each such run replaces the one before
    // it.
    recordTo_ = !options_.record.empty() ? options_.record : dataDir / "replays" / "last-ride.json";
    dataDir_ = dataDir;
    // Events gather in pending_ until the next feedFrame hands them to the recordings and clears
    // the list.
    rt.system<engine::Input>().setRecorder([this](const engine::InputEvent& e) { pending_.push_back(e); });
    // The store is taken before the new scene's objects wake, as a replay loading it finds it.
    rt.addSystem<SceneLoadWatch>().onLoad = [this, firstScene](engine::Runtime& r) {
        // The first load takes the scene's name as the run was given it; later ones ask the
        // runtime. A second load before the next frame overwrites this snapshot, so only the last
        // scene loaded starts a ride.
        rideStarting_ = snapshot(ride_ || rideStarting_ ? r.sceneName() : firstScene);
    };
}

// The frame after a scene load is the ride's first: the script's later actions count from it.
void Run::startRide(long long frame) {
    Recording ride{std::move(*rideStarting_), {}};
    // Moving out of an optional leaves it engaged, so without the reset each following frame would
    // start the ride again.
    rideStarting_.reset();
    ride.width = ride.replay.width;
    ride.height = ride.replay.height;
    ride.replay.actions = actionsBesideInput(script_, frame);
    // Only a ride that begins after the run's first frame leaves presses out; one that starts at
    // frame 0 keeps them, like the recording of the whole run.
    ride.leavesOutHeldPresses = frame > 0;
    ride_ = std::move(ride);
}

// The input is taken by value because feedFrame passes the same events to both recordings, and
// presses dropped from the ride must stay in the whole run.
void Run::recordFrame(Recording& into, std::vector<engine::InputEvent> input, const char* what) {
    if (into.full) return;
    const bool held = runtime_->time().held;
    auto press = [](const engine::InputEvent& e) {
        return e.kind == engine::InputEvent::Kind::MouseButton || e.kind == engine::InputEvent::Kind::Touch;
    };
    // The advertisement's overlay takes the pointer while it is up, and for a moment after.
    if (into.leavesOutHeldPresses && std::any_of(input.begin(), input.end(), press) &&
        (held || runtime_->find("AdOverlay")))
        std::erase_if(input, press);
    // Checked before the frame is added, so a recording never holds more than kMaxFrames frames.
    // Setting full makes later calls return at the top, so the message is logged once for each
    // recording.
    if (into.frames.size() >= Replay::kMaxFrames) {
        runtime_->log().info(std::string("replay: ") + what + " is longer than " + std::to_string(Replay::kMaxFrames) +
                             " frames; its replay keeps the first ones");
        into.full = true;
        return;
    }
    // A size of 0 means no change since the frame before. A window that grows from 1280x720 to
    // 1920x1080 gives one frame with 1920 and 1080, then zeros again; feedFrame resizes only when
    // the width is above 0.
    int width = 0, height = 0;
    if (runtime_->screenWidth() != into.width || runtime_->screenHeight() != into.height) {
        width = into.width = runtime_->screenWidth();
        height = into.height = runtime_->screenHeight();
    }
    into.frames.add(std::move(input), width, height);
    // The frame has just been added, so its index is the size less one.
    into.replay.noteHeld(held, static_cast<long long>(into.frames.size()) - 1);
}

Replay Run::Recording::whole() const {
    // The frames go into a copy, so a ride can be saved when a best is set and go on recording
    // afterwards.
    Replay r = replay;
    r.frames = frames.frames();
    return r;
}

// An advertisement's hold as the recording saw it at the clock's advance: a replay with no
// advertisement of its own holds the clock, keys and audio for the same frames.
void Run::holdAsRecorded(engine::Runtime& rt, long long frame) {
    // Acts on each held frame and on the first one after, which releases the hold. With frames 10
    // to 12 held, it sets the hold on those three, lifts it on 13 and changes nothing from 14 on.
    const bool hold = replay_->heldAt(frame);
    if (!hold && !replayHolding_) return;
    rt.time().held = hold;
    rt.system<engine::Input>().holdBackKeys(hold);
    rt.system<engine::AudioSystem>().setHeld(hold);
    replayHolding_ = hold;
}

// At the start of each frame, before input is polled: the replay's input of this frame, or the
// script's, and the recording of what was fed since the last frame.
void Run::feedFrame(engine::Runtime& rt) {
    const long long frame = rt.time().frameCount;
    if (replay_) {
        if (frame >= 0 && frame < static_cast<long long>(replay_->frames.size())) {
            const ReplayFrame& f = replay_->frames[static_cast<size_t>(frame)];
            // The size goes in before the events, so they are fed to a screen of the size they
            // were recorded on.
            if (f.width > 0) rt.setScreenSize(f.width, f.height);
            rt.system<engine::Input>().setMuted(false);
            for (const engine::InputEvent& e : f.input) engine::feed(rt.system<engine::Input>(), e);
            rt.system<engine::Input>().setMuted(true);
            holdAsRecorded(rt, frame);
        }
        // This stands outside the range check, so the script is still applied on frames past the
        // replay's end.
        script_.apply(frame, rt);
        return;
    }
    // Applied before the recordings take pending_, so input the script feeds belongs to this frame
    // and not to the next.
    script_.apply(frame, rt);
    // The ride must start before the recording calls below, or it would miss the input of its own
    // first frame.
    if (rideStarting_) startRide(frame);
    if (recording_) recordFrame(*recording_, pending_, "the run");
    if (ride_) recordFrame(*ride_, pending_, "the ride");
    pending_.clear();
}

// A recorded ride (every windowed one) that set a level's personal best is kept as that level's
// best ride, from its scene load up to the frame that set it; a won one goes to the leaderboard
// too.
void Run::keepBestRide() {
    for (const BestDisplay* best : runtime_->componentsOfType<BestDisplay>()) {
        // A negative level means this display has no new best to keep.
        if (best->newBestLevel < 0) continue;
        const std::filesystem::path file =
            dataDir_ / "replays" / ("best-level-" + std::to_string(best->newBestLevel) + ".json");
        // A failed save is only logged: the game goes on, and the ride can still be submitted
        // below.
        try {
            ride_->whole().save(file);
            runtime_->log().info("best ride of level " + std::to_string(best->newBestLevel) + " kept in " +
                                 file.string());
        } catch (const std::exception& e) {
            runtime_->log().error(e.what());
        }
        const GameManager* gm = GameManager::instance(*runtime_);
        const bool won = gm && gm->levelComplete && gm->levelComplete->activeSelf();
        const std::optional<float> distance = PersonalBest::read(runtime_->system<engine::Store>(), best->newBestLevel);
        Leaderboard& board = runtime_->system<Leaderboard>();
        // The distance is the one read back from the store, and the replay holds the ride up to
        // the frame just finished.
        if (won && distance && board.online()) board.submit(best->newBestLevel, *distance, ride_->whole().toJson());
    }
}

// --ghost-out: the ghost track of the level the replay rode, as the game keeps its own.
bool Run::writeGhost() const {
    const std::vector<Ghost*> ghosts = runtime_->componentsOfType<Ghost>();
    // Only the first Ghost found is used. One with no poses has recorded nothing, which counts as
    // a failure and leaves no file behind.
    if (ghosts.empty() || ghosts.front()->recorded().poses.empty()) {
        std::fprintf(stderr, "wheelie: --ghost-out %s: the replay rides no level\n",
                     options_.ghostOut.string().c_str());
        return false;
    }
    // The track is written beside the target and then renamed over it, so a failed write does not
    // leave half a track under the final name. The inner block closes the stream before the
    // rename.
    const std::filesystem::path tmp = options_.ghostOut.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << Ghost::toJson(ghosts.front()->recorded()).dump() << "\n";
        // The flush pushes out buffered bytes, so a full disk shows up here and not in the
        // destructor, where it would go unnoticed.
        if (!out.flush()) {
            std::fprintf(stderr, "wheelie: --ghost-out %s: cannot be written\n", options_.ghostOut.string().c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, options_.ghostOut, ec);
    if (ec) std::fprintf(stderr, "wheelie: --ghost-out %s: cannot be written\n", options_.ghostOut.string().c_str());
    return !ec;
}

float Run::replayFrameTime(long long frame) const {
    if (!replay_ || frame < 0 || frame >= static_cast<long long>(replay_->frames.size())) return 0;
    return replay_->frames[static_cast<size_t>(frame)].dt;
}

std::optional<long long> Run::frameLimit() const {
    if (!replay_) return options_.frames;
    const long long n = static_cast<long long>(replay_->frames.size());
    // With --frames 500 and a replay of 300 frames this gives 300. Without a replay or --frames
    // the limit is empty, and a headless run goes on until the game quits.
    return options_.frames ? std::min(*options_.frames, n) : n;
}

// The runtime goes first: its systems call back into this run.
Run::~Run() { runtime_.reset(); }

bool Run::everyWatchSeen() const {
    return std::all_of(watches_.begin(), watches_.end(), [](const Watch& w) { return w.seen(); });
}

void Run::beforeFrame(long long) {}

void Run::afterFrame(long long frame) {
    framesRun_ = frame + 1;
    // feedFrame stored this frame's input before it ran, and its time is filled in only now. A
    // full recording is skipped because its last frame is an older one, whose time would be
    // overwritten.
    for (std::optional<Recording>* r : {&recording_, &ride_})
        if (*r && !(*r)->full) (*r)->frames.setLastTime(runtime_->time().unscaledDeltaTime);
    // A full ride no longer reaches the current frame, so a best set after that point could not be
    // shown by its replay.
    if (ride_ && !ride_->full) keepBestRide();
    engine::Runtime& rt = *runtime_;
    if (!trace_.is_open()) {
        // Still looked for, so that the end of the run can tell an object that never came.
        for (const Watch& w : watches_)
            if (!w.seen()) w.read(rt);
        return;
    }
    char t[40];
    std::snprintf(t, sizeof t, "%.6f", rt.time().unscaledTime);
    trace_ << frame << "," << t;
    for (const Watch& w : watches_) trace_ << "," << csvCell(w.read(rt));
    trace_ << "\n";
}

int Run::runHeadless() {
    engine::Runtime& rt = *runtime_;
    // The step depends only on --fps, not on how long a frame really takes: 60 gives 1/60 of a
    // second per frame on a fast or a slow machine.
    const float dt = 1.0f / static_cast<float>(options_.fps);
    const std::optional<long long> limit = frameLimit();
    for (long long f = 0; !limit || f < *limit; ++f) {
        beforeFrame(f);
        // A replay uses its recorded frame times, which may vary, so the game advances by the same
        // steps as when it was recorded.
        rt.frame(replay_ ? replayFrameTime(f) : dt);
        afterFrame(f);
        // Asked after afterFrame, so the frame in which the game quits still gets its trace row
        // and its time in the recordings.
        if (rt.quitRequested()) break;
    }
    return 0;
}

// A failed write clears ok but the steps after it still run, so one file that cannot be written
// does not cost the run its replay, store or report.
bool Run::finish() {
    bool ok = true;
    // A ride still being sent stays in the queue: a window that closes waits only a little.
    if (Leaderboard& board = runtime_->system<Leaderboard>();
        board.online() && !board.finish(options_.headless ? std::chrono::seconds(30) : std::chrono::seconds(2)))
        runtime_->log().info("leaderboard: the server has not answered yet; queued rides go with the next run");
    if (!options_.ghostOut.empty() && !writeGhost()) ok = false;
    // A watch that never found its object is only named here and does not change the result;
    // everyWatchSeen tells the caller about it.
    for (const Watch& w : watches_)
        if (!w.seen()) std::fprintf(stderr, "wheelie: %s\n", w.neverSeen(*runtime_).c_str());
    if (trace_.is_open()) {
        // Closing writes the last buffered rows, and the stream also remembers earlier failures,
        // so one test afterwards covers the whole trace.
        trace_.close();
        if (!trace_) {
            std::fprintf(stderr, "wheelie: --trace %s: cannot be written\n", options_.trace.string().c_str());
            ok = false;
        }
    }
    // This does not depend on --record: a windowed or leaderboard run has a recording too, and it
    // goes to the default file.
    if (recording_) {
        try {
            recording_->whole().save(recordTo_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "wheelie: %s\n", e.what());
            ok = false;
        }
    }
    // The store is saved before the report is built, so storeUnsaved lists what is still not kept
    // after this last attempt.
    if (!storeSaved()) ok = false;
    if (options_.report.empty()) return ok;
    engine::Runtime& rt = *runtime_;
    Json r;
    r["frames"] = framesRun_;
    r["time"] = rt.time().unscaledTime;
    r["scene"] = rt.sceneName();
    Json values = Json::object();
    // The watches are read again here, so the report shows their values at the end of the run.
    for (const Watch& w : watches_) values[w.path()] = w.read(rt);
    r["values"] = values;
    Json log = Json::array();
    for (const engine::LogEntry& e : rt.log().entries()) {
        Json line{
            {"frame", e.frame}, {"level", e.level == engine::LogLevel::Error ? "error" : "info"}, {"text", e.text}};
        if (e.repeats > 0) line["repeats"] = e.repeats;
        log.push_back(std::move(line));
    }
    r["log"] = log;
    if (rt.log().dropped() > 0) r["logDropped"] = rt.log().dropped();
    Json store = Json::object();
    for (const auto& [k, v] : rt.system<engine::Store>().entries()) store[k] = storeValueJson(v);
    r["store"] = store;
    if (const std::vector<std::string> unsaved = rt.system<engine::Store>().unsavedKeys(); !unsaved.empty())
        r["storeUnsaved"] = unsaved;
    Json gui = Json::array();
    for (const engine::GuiCall& c : rt.system<engine::Gui>().calls()) gui.push_back(guiCallJson(c));
    r["gui"] = gui;
    r["audio"] = rt.system<engine::AudioSystem>().reportJson();
    r["ui"] = rt.system<engine::UiSystem>().reportJson();
    // Stored strings, scene paths and log lines may hold bytes that are not UTF-8: they show
    // as U+FFFD rather than stopping the report.
    try {
        engine::writeFileAtomic(options_.report, r.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    } catch (const engine::FileWriteError& e) {
        std::fprintf(stderr, "wheelie: --report %s\n", e.what());
        return false;
    }
    return ok;
}

// The last writes reach the disk before the run ends; values that did not are named, so a run
// never reports progress it did not keep.
bool Run::storeSaved() {
    engine::Store& store = runtime_->system<engine::Store>();
    store.save();
    const std::vector<std::string> unsaved = store.unsavedKeys();
    if (unsaved.empty()) return true;
    std::string keys;
    // At most eight keys are named: with ten unsaved, the message counts 10 and lists eight,
    // followed by ", ...".
    for (size_t i = 0; i < unsaved.size() && i < 8; ++i) keys += (i ? ", " : "") + unsaved[i];
    if (unsaved.size() > 8) keys += ", ...";
    std::fprintf(stderr, "wheelie: store %s: %zu values could not be saved (%s)\n", store.file().string().c_str(),
                 unsaved.size(), keys.c_str());
    return false;
}

}  // namespace app
