/*
 * Converts a recorded run between its Replay form, JSON and a file. Loading reads the text under a
 * size limit, counts frames while the JSON is parsed, then checks each field and frame before
 * building the Replay; bad content ends in a UsageError that says where it was. Saving goes the
 * other way through toJson, whose output must stay within what parse accepts. The rest serves
 * recording: noting held frames, keeping the script's actions that are not input, and
 * fingerprinting the game data.
 */
#include "app/Replay.h"

#include "app/UsageError.h"
#include "engine/core/AtomicWrite.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Time.h"
#include "engine/input/KeyName.h"
#include "engine/math/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace app {

using engine::Json;

namespace {

// A ride of Replay::kMaxFrames frames with input in most of them stays well under this.
constexpr size_t kMaxFileBytes = 64u << 20;
// The error text in parseFrame spells this number out, so change both together.
constexpr size_t kMaxEventsPerFrame = 4096;
// The game reads two axes; a few more names cost nothing, thousands would cost every frame.
constexpr size_t kMaxAxisNames = 16;
// Must stay above the depths Replay::parse compares with (2 and 3), since depth() stops counting
// soon after this one.
constexpr int kMaxDepth = 8;

// Thrown by the parser callback to leave a parse midway; parseBounded turns it into a UsageError.
struct TooManyFrames {};

// Counts levels with the value itself as 1, so {"a": 1} gives 2 and [{"frame": 3}] gives 3. Beyond
// kMaxDepth it returns at once, so a larger result means only "too deep".
int depth(const Json& j) {
    // Iterative, so a hostile file cannot recurse us off the stack.
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> todo{{&j, 1}};
    while (!todo.empty()) {
        // Copied, not referenced, because the pop destroys the entry.
        auto [node, d] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, d);
        if (d > kMaxDepth) return d;
        if (node->is_structured())
            for (const Json& child : *node) todo.push_back({&child, d + 1});
    }
    return deepest;
}

// Parses the replay's text, giving up as soon as it holds more frames than a replay may: a file
// of millions of tiny frames would otherwise take gigabytes before it could be refused.
Json parseBounded(const std::string& text, const std::string& label) {
    // The last key seen in the root object, which tells the frames array from other arrays at the
    // same depth.
    std::string rootKey;
    size_t frames = 0;
    auto count = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1)
            rootKey = parsed.is_string() ? parsed.get<std::string>() : "";
        // The parser reports the "frames" array itself at depth 1, each frame's array at 2 and the
        // input list inside at 3, so only frames are counted. Frame 1000000 still passes and the
        // next one throws.
        if (event == Json::parse_event_t::array_start && depth == 2 && rootKey == "frames" &&
            ++frames > Replay::kMaxFrames)
            throw TooManyFrames{};
        // True keeps the value just parsed; the callback only counts and filters nothing.
        return true;
    };
    try {
        return engine::parseJsonText(text, label, count);
    } catch (const TooManyFrames&) {
        throw UsageError(label + ": more than " + std::to_string(Replay::kMaxFrames) + " frames");
    } catch (const engine::JsonReadError& e) {
        using Kind = engine::JsonReadError::Kind;
        throw UsageError(label + ": not a replay of this game (" + (e.kind == Kind::NotJson ? "not JSON" : e.reason) +
                         ")");
    }
}

// A clock whose steps are the ones it has due: any other would make the first frame take
// millions of physics steps.
ReplayClock parseClock(const Json& c, const std::string& label) {
    // About 115 days. The bound also keeps the step count worked out from the time small enough
    // for a long long.
    constexpr double kMaxSeconds = 1e7;
    auto number = [&](const char* name, double lo, double hi) {
        const std::optional<double> v = c.is_object() && c.contains(name) ? engine::jsonDouble(c[name]) : std::nullopt;
        // Written as a negated range so that NaN, which fails both comparisons, would be refused
        // too.
        if (!v || !(*v >= lo && *v <= hi))
            throw UsageError(label + "." + name + ": expected a number from " + engine::formatGeneral(lo) + " to " +
                             engine::formatGeneral(hi));
        return *v;
    };
    ReplayClock k;
    k.time = number("time", 0, kMaxSeconds);
    k.unscaledTime = number("unscaledTime", 0, kMaxSeconds);
    // The game runs stopped, slowed or at full speed; a faster clock would only cost steps.
    k.timeScale = static_cast<float>(number("timeScale", 0, 1));
    const std::optional<long long> steps =
        c.is_object() && c.contains("physicsSteps") ? engine::jsonInt64(c["physicsSteps"]) : std::nullopt;
    const double due = k.time / engine::Time::kFixedDeltaTime;
    // A small slack allows for rounding in the recorded clock: with 100.4 steps due, 99 to 101 are
    // accepted, 98 and 102 are not.
    if (!steps || *steps < 0 || std::abs(static_cast<double>(*steps) - due) > 1.5)
        throw UsageError(label + ".physicsSteps: expected the whole steps of the clock's time (" +
                         std::to_string(static_cast<long long>(due)) + ")");
    k.physicsSteps = *steps;
    return k;
}

// Ranges of frames in order, apart, inside the replay.
std::vector<std::pair<long long, long long>> parseHolds(const Json& h, size_t frames, const std::string& label) {
    // The ranges do not overlap, so there can never be more of them than frames.
    if (!h.is_array() || h.size() > frames) throw UsageError(label + ": expected at most one [first, last] a frame");
    std::vector<std::pair<long long, long long>> out;
    long long after = -1;
    for (size_t i = 0; i < h.size(); ++i) {
        const Json& p = h[i];
        const bool pair = p.is_array() && p.size() == 2;
        // -1 stands for a malformed entry. It needs no test of its own: as `first` it is never
        // above `after`, and as `last` it is below any valid `first`.
        const long long first = pair ? engine::jsonInt64(p[0]).value_or(-1) : -1;
        const long long last = pair ? engine::jsonInt64(p[1]).value_or(-1) : -1;
        if (first <= after || last < first || last >= static_cast<long long>(frames))
            throw UsageError(label + "[" + std::to_string(i) +
                             "]: expected [first, last] frames in order, after the one before");
        out.push_back({first, last});
        // The next range must leave a gap, as noteHeld would have merged a range that follows
        // directly. After [2, 4] this is 5, so [5, 7] is refused and [6, 7] accepted.
        after = last + 1;
    }
    return out;
}

// A frame time as the float it is, in its shortest text: 0.016666668 rather than the double
// 0.01666666753590107, which reads back as the same float and keeps a long ride's file a
// third smaller.
double shortestFloat(float f) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, f).ptr;
    // to_chars writes no terminating zero and strtod needs one, hence the string.
    return std::strtod(std::string(text, end).c_str(), nullptr);
}

// One entry of "frames" after its shape was checked; `at` names it for errors; axis names are
// counted across the whole replay.
ReplayFrame parseFrame(const Json& f, const std::string& at, std::set<std::string>& axisNames) {
    ReplayFrame rf;
    const std::optional<double> dt = engine::jsonDouble(f[0]);
    if (!dt || *dt <= 0 || *dt > 10) throw UsageError(at + ": the frame time must be above 0 and at most 10 s");
    rf.dt = static_cast<float>(*dt);
    if (f.size() >= 2) {
        if (!f[1].is_array() || f[1].size() > kMaxEventsPerFrame)
            throw UsageError(at + ": expected at most 4096 input events");
        for (size_t k = 0; k < f[1].size(); ++k) {
            try {
                rf.input.push_back(engine::inputEventFromJson(f[1][k]));
            } catch (const std::invalid_argument& e) {
                // Adds the place to the reader's message: the first event of frame 3 is reported
                // at frames[3][1][0].
                throw UsageError(at + "[1][" + std::to_string(k) + "]: " + e.what());
            }
            const engine::InputEvent& e = rf.input.back();
            using Kind = engine::InputEvent::Kind;
            // insert().second is true only for a name not seen before, so repeats pass and the
            // seventeenth different name throws. The kind is tested first, so the names of other
            // events never enter the set.
            if ((e.kind == Kind::AxisOverride || e.kind == Kind::GamepadAxis || e.kind == Kind::ClearAxisOverride) &&
                axisNames.insert(engine::lowerKeyName(e.name)).second && axisNames.size() > kMaxAxisNames)
                throw UsageError(at + "[1][" + std::to_string(k) + "]: more than " + std::to_string(kMaxAxisNames) +
                                 " different axis names");
        }
    }
    if (f.size() == 3) {
        const Json& size = f[2];
        auto pixels = [](const Json& v) {
            const std::optional<int> n = engine::jsonInt(v);
            // 0 lies outside the range and so can mean "not a size": 63 gives 0 and the frame is
            // refused.
            return n && *n >= 64 && *n <= 16384 ? *n : 0;
        };
        if (!size.is_array() || size.size() != 2 || !pixels(size[0]) || !pixels(size[1]))
            throw UsageError(at + "[2]: expected [width, height] of 64 to 16384 pixels");
        rf.width = pixels(size[0]);
        rf.height = pixels(size[1]);
    }
    return rf;
}

}  // namespace

// Finds the last range that starts at or before `frame` and looks at its end, which needs `holds`
// sorted and without overlaps. With [2, 4] and [8, 9], frame 6 finds [8, 9], steps back to [2, 4]
// and is not held; frame 1 finds the first range and has none before it.
bool Replay::heldAt(long long frame) const {
    auto it =
        std::upper_bound(holds.begin(), holds.end(), frame, [](long long f, const auto& h) { return f < h.first; });
    return it != holds.begin() && frame <= std::prev(it)->second;
}

void Replay::noteHeld(bool held) {
    // The newest frame has index size - 1, so it must be in `frames` before this call.
    if (!frames.empty()) noteHeld(held, static_cast<long long>(frames.size()) - 1);
}

// Lengthens the last range when `at` follows it directly and otherwise starts a new one: held
// frames 3, 4 and 7 give [3, 4] and [7, 7]. Call it with rising frame numbers, once each, because
// heldAt and parseHolds rely on ranges in order and apart.
void Replay::noteHeld(bool held, long long at) {
    if (!held || at < 0) return;
    if (!holds.empty() && holds.back().second == at - 1)
        holds.back().second = at;
    else
        holds.push_back({at, at});
}

Json Replay::toJson() const {
    Json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["data"] = data;
    j["scene"] = scene;
    j["width"] = width;
    j["height"] = height;
    j["constants"] = constants;
    j["store"] = store;
    j["actions"] = actions;
    // Holds and clock are written only when they differ from the defaults; parse treats a missing
    // key as the default, so the round trip loses nothing.
    if (!holds.empty()) {
        Json h = Json::array();
        for (const auto& [first, last] : holds) h.push_back({first, last});
        j["holds"] = h;
    }
    if (clock != ReplayClock{})
        j["clock"] = {{"time", clock.time},
                      {"unscaledTime", clock.unscaledTime},
                      {"physicsSteps", clock.physicsSteps},
                      {"timeScale", clock.timeScale}};
    Json fs = Json::array();
    for (const ReplayFrame& f : frames) {
        Json in = Json::array();
        for (const engine::InputEvent& e : f.input) in.push_back(engine::toJson(e));
        const double dt = shortestFloat(f.dt);
        // The parts of a frame are told apart by position, so a resized frame writes its input
        // list even when empty: [0.016, [], [1280, 720]]. Without a resize, an empty list is
        // dropped and only [0.016] remains.
        if (f.width > 0)
            fs.push_back(Json::array({dt, in, {f.width, f.height}}));
        else
            fs.push_back(in.empty() ? Json::array({dt}) : Json::array({dt, in}));
    }
    j["frames"] = fs;
    return j;
}

void Replay::save(const std::filesystem::path& file) const {
    try {
        // An indent of -1 keeps the file on one line. The replace handler writes U+FFFD for bytes
        // that are not valid UTF-8, where the default one would throw and leave the recording
        // unsaved.
        engine::writeFileAtomic(file, toJson().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
    } catch (const engine::FileWriteError& e) {
        throw std::runtime_error(std::string("replay ") + e.what());
    }
}

Replay Replay::load(const std::filesystem::path& file) {
    const std::string label = "replay " + file.string();
    std::string text;
    try {
        text = engine::readFileText(file, kMaxFileBytes);
    } catch (const engine::JsonReadError& e) {
        using Kind = engine::JsonReadError::Kind;
        // A file that cannot be read may still be a replay, so this message does not say
        // otherwise.
        if (e.kind == Kind::Unreadable) throw UsageError(label + ": " + e.reason);
        throw UsageError(label + ": not a replay of this game (" + e.reason + ")");
    }
    return parse(parseBounded(text, label), label);
}

Replay Replay::parse(const Json& j, const std::string& label) {
    // The format comes before the version, so that some other JSON file is not reported as a
    // replay of another version.
    if (!j.is_object() || !j.contains("format") || j["format"] != kFormat)
        throw UsageError(label + ": not a replay of this game");
    // jsonInt64 gives an optional, and an empty one never equals kVersion, so a version it cannot
    // read is refused here as well.
    if (!j.contains("version") || engine::jsonInt64(j["version"]) != kVersion)
        throw UsageError(label + ": a replay of another version of the game (this one plays version " +
                         std::to_string(kVersion) + ")");
    // Returns the error instead of throwing it, so each use reads `throw fail(...)` and visibly
    // ends there.
    auto fail = [&](const std::string& where, const std::string& what) -> UsageError {
        return UsageError(label + ": " + where + ": " + what);
    };
    // Checks a required key with one of Json's own type tests, passed as a member pointer.
    // contains() must come first, since operator[] on a const object may not be given a missing
    // key. The result refers into `j` and is not a copy.
    auto field = [&](const char* name, bool (Json::*is)() const noexcept, const char* kind) -> const Json& {
        if (!j.contains(name) || !(j[name].*is)()) throw fail(name, std::string("expected ") + kind);
        return j[name];
    };
    Replay r;
    r.data = field("data", &Json::is_string, "a string").get<std::string>();
    r.scene = field("scene", &Json::is_string, "a string").get<std::string>();
    if (r.scene.empty() || r.scene.size() > 4096) throw fail("scene", "expected a scene name");
    for (const char* dim : {"width", "height"}) {
        const std::optional<int> v = engine::jsonInt(field(dim, &Json::is_number_integer, "a whole number"));
        if (!v || *v < 64 || *v > 16384) throw fail(dim, "expected 64 to 16384 pixels");
        (std::string(dim) == "width" ? r.width : r.height) = *v;
    }
    r.constants = field("constants", &Json::is_object, "an object");
    r.store = field("store", &Json::is_object, "an object");
    for (const auto& [key, v] : r.store.items()) {
        // The order matters: the shape is known before v[0] and v[1] are read. ["string", "x"]
        // passes, while ["string", 5] is refused because the value does not fit its tag.
        const bool ok = v.is_array() && v.size() == 2 && v[0].is_string() &&
                        ((v[0] == "int" && engine::jsonInt(v[1])) || (v[0] == "float" && engine::jsonFloat(v[1])) ||
                         (v[0] == "string" && v[1].is_string()));
        if (!ok) throw fail("store." + key, "expected [\"int\", n], [\"float\", x] or [\"string\", \"text\"]");
    }
    r.actions = field("actions", &Json::is_array, "an array");
    // The object is level 1 and its values level 2, so a value with something nested inside
    // reaches 3 and is refused.
    if (depth(r.constants) > 2) throw fail("constants", "expected plain values");
    // One level more than for constants: the list, each action, and the action's plain values.
    if (depth(r.actions) > 3) throw fail("actions", "expected input-script actions");
    if (j.contains("clock")) r.clock = parseClock(j["clock"], label + ": clock");
    const Json& frames = field("frames", &Json::is_array, "an array");
    // load has already stopped at this count while parsing; this covers JSON handed straight to
    // parse.
    if (frames.size() > kMaxFrames) throw fail("frames", "more than " + std::to_string(kMaxFrames));
    // Comes after the frames were checked, because each range is held against their number.
    if (j.contains("holds")) r.holds = parseHolds(j["holds"], frames.size(), label + ": holds");
    r.frames.reserve(frames.size());
    // One set for the whole replay, handed to each parseFrame call, so the limit on axis names
    // does not start anew with every frame.
    std::set<std::string> axisNames;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Json& f = frames[i];
        const std::string where = "frames[" + std::to_string(i) + "]";
        // parseFrame indexes f[0] and reads f[1] and f[2] by size alone, so it relies on this
        // check.
        if (!f.is_array() || f.empty() || f.size() > 3 || !f[0].is_number())
            throw fail(
                where,
                "expected [frame time], [frame time, [input events]] or [frame time, [input events], [width, height]]");
        r.frames.push_back(parseFrame(f, label + ": " + where, axisNames));
    }
    return r;
}

Json actionsBesideInput(const InputScript& script, long long from) {
    Json out = Json::array();
    for (const ScriptAction& a : script.actions()) {
        if (a.frame < from) continue;
        // Kinds other than these three leave a null pointer and are skipped below. With `from` at
        // 100, a click at frame 130 is kept as frame 30, and an action at frame 99 was already
        // dropped above.
        const char* kind = a.kind == ScriptAction::Kind::Click   ? "click"
                           : a.kind == ScriptAction::Kind::Call  ? "call"
                           : a.kind == ScriptAction::Kind::Scene ? "scene"
                                                                 : nullptr;
        if (kind) out.push_back({{"frame", a.frame - from}, {kind, a.name}});
    }
    return out;
}

std::string gameDataFingerprint(const std::filesystem::path& assetDir) {
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"Scenes", "Prefabs"}) {
        std::error_code ec;
        // A folder that is missing or cannot be opened sets `ec` and adds no files. An error on
        // the way ends the walk of that folder but keeps the files found so far.
        for (auto it = std::filesystem::recursive_directory_iterator(assetDir / dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
    }
    // Directory order is unspecified, so without the sort the same data could give different
    // hashes.
    std::sort(files.begin(), files.end());
    // FNV-1a over the relative names and the contents.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& bytes) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the hash between platforms. The multiplication is meant to wrap.
        for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    };
    for (const std::filesystem::path& p : files) {
        // The path is relative and uses forward slashes, so the hash does not depend on where the
        // data folder lies. Mixing it in makes a renamed file count as a change.
        mix(std::filesystem::relative(p, assetDir).generic_string());
        try {
            mix(engine::readFileText(p));
        } catch (const engine::JsonReadError& e) {
            mix(e.reason);  // the scene loader refuses it too; the fingerprint stays defined
        }
    }
    char out[17];
    // Sixteen hex digits, padded with zeros, and the terminator fill the 17 bytes exactly.
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace app
