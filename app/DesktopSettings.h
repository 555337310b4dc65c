#pragma once
// The player's desktop settings in the config folder ($XDG_CONFIG_HOME/wheelie, or
// ~/.config/wheelie): the window (window.json: size, fullscreen, vsync, frame cap) and the key
// bindings (bindings.json). Command-line options override the window settings for one run; what
// a windowed run ends with (a resized window, F11) is kept for the next.
#include "app/Options.h"
#include "engine/core/Json.h"

#include <filesystem>
#include <optional>
#include <string>

namespace app {

std::filesystem::path defaultConfigDir();

struct WindowPrefs {
    int width = 1280, height = 720;  // screen points
    bool fullscreen = false;
    bool vsync = true;
    std::optional<int> maxFps;  // frames per second; absent: the display's pace
    // The file's object as read: keys this game does not know are written back as they were.
    engine::Json kept = engine::Json::object();
    // A file was there that could not be read: it is moved aside before it is written over.
    bool setAside = false;
};

// Absent file: the defaults and no error. A field with a wrong value keeps its default, the
// others their stored values; a file that cannot be read at all gives the defaults. `error`
// names the file and what was wrong with it.
WindowPrefs loadWindowPrefs(const std::filesystem::path& file, std::string& error);
// Writes the file atomically, moving an unreadable one aside to "<file>.bad" first. Throws
// std::runtime_error naming the file.
void saveWindowPrefs(const std::filesystem::path& file, const WindowPrefs& prefs);

// The stored settings, with what the command line gave put over them.
void applyWindowPrefs(const WindowPrefs& prefs, Options& options);
// What to store after a run: the run's end state for what the command line did not set, the
// stored value for what it did.
WindowPrefs prefsAfterRun(const WindowPrefs& stored, const Options& options, int width, int height, bool fullscreen);

}  // namespace app
