/*
 * Reads and writes the small JSON file that holds the leaderboard settings. Loading hands read and
 * type errors back as text in `error` together with default settings, while saving throws when the
 * text cannot be written.
 */
#include "app/LeaderboardSettings.h"

#include "engine/core/Json.h"
#include "engine/core/JsonRead.h"

#include <fstream>
#include <stdexcept>

namespace app {

using engine::Json;

LeaderboardSettings loadLeaderboardSettings(const std::filesystem::path& file, std::string& error) {
    error.clear();
    std::error_code ec;
    // With an error_code this does not throw: a path whose status cannot be read counts as absent,
    // giving the defaults and no error.
    if (!std::filesystem::exists(file, ec)) return {};
    auto bad = [&](const std::string& what) {
        error = "leaderboard settings " + file.string() + ": " + what + "; the game stays offline";
        return LeaderboardSettings{};
    };
    Json j;
    try {
        j = engine::readJsonFile(file, 64 * 1024);
    } catch (const engine::JsonReadError& e) {
        return bad(e.kind == engine::JsonReadError::Kind::NotJson ? "not JSON" : e.reason);
    }
    if (!j.is_object()) return bad("expected an object");
    LeaderboardSettings s;
    // A missing or null key keeps its default. A value of another type refuses the whole file, so
    // a good server beside a numeric name is dropped too.
    for (const auto& [key, out] : {std::pair{"server", &s.server}, std::pair{"name", &s.name}}) {
        if (!j.contains(key) || j[key].is_null()) continue;
        if (!j[key].is_string()) return bad(std::string(key) + " must be a string");
        *out = j[key].get<std::string>();
    }
    return s;
}

void saveLeaderboardSettings(const std::filesystem::path& file, const LeaderboardSettings& settings) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << Json{{"server", settings.server}, {"name", settings.name}}.dump(2) << "\n";
    // A failed open or write only sets the stream's state, so the flush must come before the one
    // check that reports them all.
    if (!out.flush()) throw std::runtime_error("leaderboard settings " + file.string() + ": cannot be written");
}

}  // namespace app
