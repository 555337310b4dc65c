/*
 * Turns the window settings file into a WindowPrefs and back, and merges it with the command
 * line's Options. loadWindowPrefs checks each known field by itself, applyWindowPrefs fills in
 * what the command line left open, and prefsAfterRun works out what saveWindowPrefs is to write.
 * The loaded WindowPrefs has to travel through that whole path, because `kept` holds the file's
 * unknown keys and `setAside` tells the save that an unreadable file is in the way.
 */
#include "app/DesktopSettings.h"

#include "engine/core/AtomicWrite.h"
#include "engine/core/JsonRead.h"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace app {

using engine::Json;

std::filesystem::path defaultConfigDir() {
    // A variable set to nothing counts as unset, so an empty XDG_CONFIG_HOME falls through to
    // HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "wheelie";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config/wheelie";
    return std::filesystem::current_path() / ".wheelie";
}

WindowPrefs loadWindowPrefs(const std::filesystem::path& file, std::string& error) {
    error.clear();
    WindowPrefs p;
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as a file that is there and goes on
    // to the read.
    if (::lstat(file.c_str(), &st) != 0) return p;
    const std::string label = "window settings " + file.string() + ": ";
    auto unreadable = [&](const std::string& what) {
        error = label + what + "; the defaults apply (the file is moved aside when the settings are saved)";
        // A fresh object, so nothing of the bad file gets into `kept`.
        WindowPrefs defaults;
        defaults.setAside = true;
        return defaults;
    };
    Json j;
    try {
        j = engine::readJsonFile(file, 64 * 1024);
    } catch (const engine::JsonReadError& e) {
        return unreadable(e.kind == engine::JsonReadError::Kind::NotJson ? "not JSON" : e.reason);
    }
    if (!j.is_object()) return unreadable("expected an object");
    // Copied before the checks. A known key with a wrong value stays in here too, but saving
    // writes the field over it: a width of 10 is reported, and 1280 is used in its place.
    p.kept = j;
    std::vector<std::string> wrong;
    for (const char* dim : {"width", "height"}) {
        if (!j.contains(dim)) continue;
        const std::optional<int> v = engine::jsonInt(j[dim]);
        if (!v || *v < 64 || *v > 16384)
            wrong.push_back(std::string(dim) + " must be a whole number of 64 to 16384");
        else
            (std::string(dim) == "width" ? p.width : p.height) = *v;
    }
    for (const char* flag : {"fullscreen", "vsync"}) {
        if (!j.contains(flag)) continue;
        if (!j[flag].is_boolean())
            wrong.push_back(std::string(flag) + " must be true or false");
        else
            (std::string(flag) == "fullscreen" ? p.fullscreen : p.vsync) = j[flag].get<bool>();
    }
    // Null is what saveWindowPrefs writes for no cap, so it reads as absent, not as wrong.
    if (j.contains("maxFps") && !j["maxFps"].is_null()) {
        const std::optional<int> v = engine::jsonInt(j["maxFps"]);
        if (!v || *v < 1 || *v > 1000)
            wrong.push_back("maxFps must be a whole number of 1 to 1000, or null");
        else
            p.maxFps = *v;
    }
    if (!wrong.empty()) {
        error = label;
        for (size_t i = 0; i < wrong.size(); ++i) error += (i ? ", " : "") + wrong[i];
        error += "; the defaults apply to these, the other settings are kept";
    }
    return p;
}

void saveWindowPrefs(const std::filesystem::path& file, const WindowPrefs& p) {
    Json j = p.kept.is_object() ? p.kept : Json::object();
    j["width"] = p.width;
    j["height"] = p.height;
    j["fullscreen"] = p.fullscreen;
    j["vsync"] = p.vsync;
    // Written even without a cap, so that a number left in `kept` does not come back.
    j["maxFps"] = p.maxFps ? Json(*p.maxFps) : Json(nullptr);
    struct stat st {};
    // Looked up again, as the file may have gone since it was loaded; then there is nothing to
    // move.
    if (p.setAside && ::lstat(file.c_str(), &st) == 0) {
        std::filesystem::path aside = file.string() + ".bad";
        std::error_code ec;
        for (int n = 2; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n)
            aside = file.string() + ".bad" + std::to_string(n);
        std::filesystem::rename(file, aside, ec);
        // Throwing here leaves the player's unreadable file in place, since the write below would
        // replace it.
        if (ec)
            throw std::runtime_error("window settings " + file.string() + ": cannot be moved aside to " +
                                     aside.string() + " (" + ec.message() + "), so it is not written over");
    }
    try {
        // With `replace`, text that is not valid UTF-8 gets a substitute character; by default
        // dump() would throw.
        engine::writeFileAtomic(file, j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    } catch (const engine::FileWriteError& e) {
        throw std::runtime_error(std::string("window settings ") + e.what());
    }
}

void applyWindowPrefs(const WindowPrefs& prefs, Options& o) {
    if (!o.widthGiven) o.width = prefs.width;
    if (!o.heightGiven) o.height = prefs.height;
    if (!o.fullscreenGiven) o.fullscreen = prefs.fullscreen;
    if (!o.vsyncGiven) o.vsync = prefs.vsync;
    // No separate "given" flag here: an empty optional is what says the command line set no cap.
    if (!o.maxFps) o.maxFps = prefs.maxFps;
}

// Starting from a copy carries `kept` and `setAside` on to the save, and leaves vsync and maxFps
// as stored whatever the run used.
WindowPrefs prefsAfterRun(const WindowPrefs& stored, const Options& o, int width, int height, bool fullscreen) {
    WindowPrefs p = stored;
    // A fullscreen window's size is the desktop's: the windowed size stays as it was.
    if (!o.widthGiven && !fullscreen) p.width = width;
    if (!o.heightGiven && !fullscreen) p.height = height;
    if (!o.fullscreenGiven) p.fullscreen = fullscreen;
    return p;
}

}  // namespace app
