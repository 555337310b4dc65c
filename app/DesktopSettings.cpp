/*
 * Finds the config folder, reads and writes the window settings as JSON, and merges them with the
 * command line. For a run, loadWindowPrefs comes first, applyWindowPrefs fills the options that
 * were not given, and prefsAfterRun works out what saveWindowPrefs should store. Reading reports
 * problems through a string, while writing throws.
 */
#include "app/DesktopSettings.h"

#include "engine/core/JsonRead.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace app {

using engine::Json;

// A variable that is set but empty counts as unset; the current directory is the last resort.
std::filesystem::path defaultConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "wheelie";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config/wheelie";
    return std::filesystem::current_path() / ".wheelie";
}

WindowPrefs loadWindowPrefs(const std::filesystem::path& file, std::string& error) {
    error.clear();
    WindowPrefs p;
    std::error_code ec;
    // With the error code overload a failed check does not throw; it counts as an absent file.
    if (!std::filesystem::exists(file, ec)) return p;
    // Returns fresh defaults, not p, so one bad value discards those already read: a valid width
    // does not survive a vsync of "yes".
    auto bad = [&](const std::string& what) {
        error = "window settings " + file.string() + ": " + what + "; the defaults apply";
        return WindowPrefs{};
    };
    Json j;
    try {
        j = engine::readJsonFile(file, 64 * 1024);
    } catch (const engine::JsonReadError& e) {
        return bad(e.kind == engine::JsonReadError::Kind::NotJson ? "not JSON" : e.reason);
    }
    if (!j.is_object()) return bad("expected an object");
    for (const char* dim : {"width", "height"}) {
        if (!j.contains(dim)) continue;
        const std::optional<int> v = engine::jsonInt(j[dim]);
        if (!v || *v < 64 || *v > 16384) return bad(std::string(dim) + " must be a whole number of 64 to 16384");
        (std::string(dim) == "width" ? p.width : p.height) = *v;
    }
    for (const char* flag : {"fullscreen", "vsync"}) {
        if (!j.contains(flag)) continue;
        if (!j[flag].is_boolean()) return bad(std::string(flag) + " must be true or false");
        (std::string(flag) == "fullscreen" ? p.fullscreen : p.vsync) = j[flag].get<bool>();
    }
    if (j.contains("maxFps") && !j["maxFps"].is_null()) {
        const std::optional<int> v = engine::jsonInt(j["maxFps"]);
        if (!v || *v < 1 || *v > 1000) return bad("maxFps must be a whole number of 1 to 1000, or null");
        p.maxFps = *v;
    }
    return p;
}

void saveWindowPrefs(const std::filesystem::path& file, const WindowPrefs& p) {
    Json j = {{"width", p.width}, {"height", p.height}, {"fullscreen", p.fullscreen}, {"vsync", p.vsync}};
    // A missing cap is written as null, which loadWindowPrefs reads as no cap.
    j["maxFps"] = p.maxFps ? Json(*p.maxFps) : Json(nullptr);
    std::error_code ec;
    // A failure to create the folder is not reported here; the file then cannot be opened, and the
    // check after flush throws.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << "\n";
    if (!out.flush()) throw std::runtime_error("window settings " + file.string() + ": cannot be written");
}

void applyWindowPrefs(const WindowPrefs& prefs, Options& o) {
    if (!o.widthGiven) o.width = prefs.width;
    if (!o.heightGiven) o.height = prefs.height;
    if (!o.fullscreenGiven) o.fullscreen = prefs.fullscreen;
    if (!o.vsyncGiven) o.vsync = prefs.vsync;
    // maxFps is optional itself, so its presence shows that it was given.
    if (!o.maxFps) o.maxFps = prefs.maxFps;
}

// Starts from the stored values, so maxFps always carries over. With 1280x720 stored and only the
// width given, a windowed run ending at 800x600 stores 1280x600.
WindowPrefs prefsAfterRun(const WindowPrefs& stored, const Options& o, int width, int height, bool fullscreen) {
    WindowPrefs p = stored;
    // A fullscreen window's size is the desktop's: the windowed size stays as it was.
    if (!o.widthGiven && !fullscreen) p.width = width;
    if (!o.heightGiven && !fullscreen) p.height = height;
    if (!o.fullscreenGiven) p.fullscreen = fullscreen;
    return p;
}

} // namespace app
