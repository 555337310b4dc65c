/*
 * Builds a game runtime from the command line, drives it frame by frame and writes the trace and
 * report. runMain() parses the options, constructs a Run, which prepares everything up to the
 * loaded first scene, then uses either the headless loop here or the windowed one with the same
 * per-frame hooks, and finally calls finish(). Setup order matters: types are registered first,
 * store values and constants are set before the scene loads, and watches are resolved after it.
 * Bad use surfaces as UsageError and becomes exit code 2.
 */
#include "app/Runner.h"

#include "GameTypes.h"
#include "app/AdOverlay.h"
#include "app/UsageError.h"
#include "app/WindowedRun.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineTypes.h"
#include "engine/gui/Gui.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"

#include <cstdio>
#include <cstdlib>

namespace app {

using engine::Json;

const char* const kFirstScene = "MainMenu";

std::filesystem::path defaultAssetDir() {
    // An empty variable counts as unset, here and in defaultDataDir(); otherwise it would yield an
    // empty or relative path.
    if (const char* env = std::getenv("WHEELIE_ASSETS"); env && *env) return env;
    return WHEELIE_ASSET_DIR;
}

// Tries XDG_DATA_HOME, then HOME, then the current folder. With XDG_DATA_HOME=/x the result is
// /x/wheelie.
std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "wheelie";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share/wheelie";
    return std::filesystem::current_path() / ".wheelie";
}

// Fills the type registry before the runtime is handed out, so that constants, watches and scenes
// can look up their types. No scene is loaded yet.
std::unique_ptr<engine::Runtime> makeRuntime(const std::filesystem::path& assetDir, int width, int height, bool headless) {
    engine::RuntimeSettings s;
    s.assetDir = assetDir;
    s.screenWidth = width;
    s.screenHeight = height;
    s.headless = headless;
    auto rt = std::make_unique<engine::Runtime>(s);
    engine::registerEngineTypes(rt->registry());
    engine::registerServicesTypes(rt->registry());
    registerGameTypes(rt->registry());
    installAdOverlay(*rt);
    return rt;
}

namespace {

std::pair<std::string, std::string> splitAssignment(const std::string& s, const char* option) {
    // Splits at the first '=', so "name=a=b" gives "name" and "a=b". An empty name is refused
    // here; an empty value passes and is refused by parseValue(), as empty text is not JSON.
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError(std::string(option) + " " + s + ": expected NAME=VALUE");
    return {s.substr(0, eq), s.substr(eq + 1)};
}

Json parseValue(const std::string& text, const std::string& what) {
    try {
        // The value is read as JSON, which decides its type: 5 is an int, 5.0 a float, and a
        // string needs its quotes, so a bare word is an error.
        return Json::parse(text);
    } catch (const Json::parse_error&) {
        throw UsageError(what + ": \"" + text + "\" is not a value (5 is an int, 5.0 a float, \"text\" a string)");
    }
}

void writeStoreValue(engine::Store& store, const std::string& key, const Json& v, const std::string& what) {
    if (v.is_number_integer()) {
        const long long i = v.get<long long>();
        // Read as 64 bits first so that a value such as 2147483648 is refused instead of wrapping
        // in the cast.
        if (i < INT32_MIN || i > INT32_MAX) throw UsageError(what + ": the int does not fit in 32 bits");
        store.setInt(key, static_cast<int>(i));
    } else if (v.is_number_float()) {
        store.setFloat(key, v.get<float>());
    } else if (v.is_string()) {
        store.setString(key, v.get<std::string>());
    } else {
        throw UsageError(what + ": the store takes ints, floats and strings");
    }
}

// Each entry has either "text" or "texture", depending on its kind; the remaining keys are present
// for both.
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
    // The generic lambda covers whichever type the variant holds; a new alternative only has to be
    // convertible to Json.
    return std::visit([](const auto& x) { return Json(x); }, v);
}

} // namespace

Run::Run(const Options& options) : options_(options) {
    const std::filesystem::path assets = options.assetDir.empty() ? defaultAssetDir() : options.assetDir;
    // Checked before the runtime is built, so a wrong folder gives a message that points to
    // --assets.
    if (!std::filesystem::is_directory(assets / "Scenes"))
        throw UsageError("the game's data folder " + assets.string() + " has no Scenes/ (use --assets)");
    runtime_ = makeRuntime(assets, options.width, options.height, options.headless);
    engine::Runtime& rt = *runtime_;
    rt.log().setEcho(!options.quiet && !options.headless);

    const std::filesystem::path dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    try {
        rt.setStore(engine::Store(dataDir / "progress.db", rt.log()));
    } catch (const std::exception& e) {
        throw UsageError(std::string("cannot open the saved progress: ") + e.what());
    }
    // Applied in command-line order and saved before the scene loads, so the first scene already
    // starts with these values.
    for (const std::string& s : options.storeSets) {
        auto [key, text] = splitAssignment(s, "--store-set");
        writeStoreValue(rt.store(), key, parseValue(text, "--store-set " + s), "--store-set " + s);
    }
    rt.store().save();
    for (const std::string& s : options.constants) {
        auto [name, text] = splitAssignment(s, "--constant");
        const engine::StaticInfo* info = rt.registry().findStatic(name);
        if (!info) throw UsageError("--constant " + s + ": no process-wide value " + name);
        try {
            // The registered setter decides whether the value suits it; its invalid_argument is
            // reworded to name the option.
            info->set(parseValue(text, "--constant " + s));
        } catch (const std::invalid_argument& e) {
            throw UsageError("--constant " + s + ": " + e.what());
        }
    }
    // Loaded before the scene, so a faulty script stops the run before any scene starts.
    if (!options.inputScript.empty()) script_ = InputScript::load(options.inputScript);

    try {
        rt.loadSceneNow(options.scene.empty() ? kFirstScene : options.scene);
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    // Parsed against the runtime once the scene is loaded, and before the trace opens because its
    // header lists their paths.
    for (const std::string& w : options.watches) watches_.push_back(Watch::parse(rt, w));
    if (!options.trace.empty()) {
        trace_.open(options.trace, std::ios::binary | std::ios::trunc);
        if (!trace_) throw UsageError("--trace " + options.trace.string() + ": cannot be written");
        // The columns follow the order of watches_, and afterFrame() writes its cells in that same
        // order.
        trace_ << "frame,time";
        for (const Watch& w : watches_) trace_ << "," << csvCell(Json(w.path()));
        trace_ << "\n";
    }
    // Scripted input goes in just before polling, so it counts for the same frame. The callback
    // holds this, so the Run must stay at its address while the runtime can call it.
    rt.setBeforePoll([this](engine::Runtime& r) { script_.apply(r.time().frameCount, r); });
}

Run::~Run() = default;

void Run::beforeFrame(long long) {}

void Run::afterFrame(long long frame) {
    // Counted before the early return, because the report needs the number even when there is no
    // trace. Frames are 0-based, so after frame 9 the count is 10.
    framesRun_ = frame + 1;
    if (!trace_.is_open()) return;
    engine::Runtime& rt = *runtime_;
    char t[40];
    std::snprintf(t, sizeof t, "%.6f", rt.time().unscaledTime);
    trace_ << frame << "," << t;
    for (const Watch& w : watches_) trace_ << "," << csvCell(w.read(rt));
    trace_ << "\n";
}

int Run::runHeadless() {
    engine::Runtime& rt = *runtime_;
    // A fixed step makes game time independent of how fast the machine is; 60 fps gives about
    // 0.016667 s. The option's range of 1 to 1000 rules out a zero divisor.
    const float dt = 1.0f / static_cast<float>(options_.fps);
    // Without --frames the loop ends only when the game asks to quit; with --frames 0 it runs no
    // frame.
    for (long long f = 0; !options_.frames || f < *options_.frames; ++f) {
        beforeFrame(f);
        rt.frame(dt);
        afterFrame(f);
        // Tested after afterFrame(), so the frame that asked to quit is still counted and traced.
        if (rt.quitRequested()) break;
    }
    return 0;
}

// Meant for after the last frame, since the scene, values, store, GUI calls and audio are read as
// they stand now.
void Run::finish() {
    if (trace_.is_open()) trace_.flush();
    if (options_.report.empty()) return;
    engine::Runtime& rt = *runtime_;
    Json r;
    r["frames"] = framesRun_;
    r["time"] = rt.time().unscaledTime;
    r["scene"] = rt.sceneName();
    Json values = Json::object();
    // Keyed by path, so a value watched twice appears once here although it has two columns in the
    // trace.
    for (const Watch& w : watches_) values[w.path()] = w.read(rt);
    r["values"] = values;
    Json log = Json::array();
    for (const engine::LogEntry& e : rt.log().entries())
        log.push_back({{"frame", e.frame}, {"level", e.level == engine::LogLevel::Error ? "error" : "info"}, {"text", e.text}});
    r["log"] = log;
    // Present only when log entries were dropped, which tells a reader that the log above is
    // incomplete.
    if (rt.log().dropped() > 0) r["logDropped"] = rt.log().dropped();
    Json store = Json::object();
    for (const auto& [k, v] : rt.store().entries()) store[k] = storeValueJson(v);
    r["store"] = store;
    Json gui = Json::array();
    for (const engine::GuiCall& c : rt.gui().calls()) gui.push_back(guiCallJson(c));
    r["gui"] = gui;
    r["audio"] = rt.audio().reportJson();
    std::ofstream out(options_.report, std::ios::binary | std::ios::trunc);
    if (!out) {
        // Only printed, not thrown: the run is already over and its exit status is kept.
        std::fprintf(stderr, "wheelie: --report %s: cannot be written\n", options_.report.string().c_str());
        return;
    }
    out << r.dump(2) << "\n";
}

int runMain(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<Options> options = parseOptions(argc, argv, exitCode);
    // parseOptions() has printed its message by now, so only the exit code is passed on.
    if (!options) return exitCode;
    try {
        Run run(*options);
        int status = 0;
        if (options->headless)
            status = run.runHeadless();
        else
            status = runWindowed(run.runtime(), *options, [&](long long f) { run.beforeFrame(f); },
                                 [&](long long f) { run.afterFrame(f); });
        // Reached only when the run returns normally; an exception skips the report.
        run.finish();
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "wheelie: %s\n", e.what());
        return 2;
    }
}

} // namespace app
