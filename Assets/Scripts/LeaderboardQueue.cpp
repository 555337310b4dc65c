#include "Scripts/LeaderboardQueue.h"

#include "engine/core/JsonRead.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

using engine::Json;

namespace {

constexpr size_t kMaxRideFileBytes = 8u << 20;  // a replay the server takes is at most 1 MB

std::string timeStamp() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    std::string s = std::to_string(ms);
    return std::string(s.size() < 15 ? 15 - s.size() : 0, '0') + s;  // names sort by time
}

} // namespace

std::filesystem::path LeaderboardQueue::add(const std::string& server, int level, float distance, const Json& replay) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::filesystem::path file = folder_ / ("ride-" + timeStamp() + "-level-" + std::to_string(level) + ".json");
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
        file = folder_ / ("ride-" + timeStamp() + "-" + std::to_string(n) + "-level-" + std::to_string(level) + ".json");
    // The server first (objects dump their keys sorted, so the text is put together here).
    const std::string text = "{\"server\":" + Json(server).dump() + ",\"level\":" + std::to_string(level) +
                             ",\"distance\":" + Json(distance).dump() + ",\"replay\":" + replay.dump() + "}\n";
    // Written beside and renamed: a ride is in the queue whole or not at all.
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("leaderboard queue " + tmp.string() + ": cannot be written");
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) throw std::runtime_error("leaderboard queue " + file.string() + ": cannot be written (" + ec.message() + ")");
    const std::string sameLevel = "-level-" + std::to_string(level) + ".json";
    for (const std::filesystem::path& older : waiting(server)) {
        const std::string name = older.filename().string();
        if (older != file && name.size() > sameLevel.size() && name.compare(name.size() - sameLevel.size(), sameLevel.size(), sameLevel) == 0)
            remove(older);
    }
    return file;
}

std::vector<std::filesystem::path> LeaderboardQueue::waiting(const std::string& server) const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec) || name.rfind("ride-", 0) != 0 || e.path().extension() != ".json") continue;
        // The server is the first member written: a short read finds it without parsing a replay.
        std::ifstream in(e.path(), std::ios::binary);
        std::string head(512, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        const std::string want = "\"server\":" + Json(server).dump();
        if (head.find(want) != std::string::npos || head.find("\"server\"") == std::string::npos) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<QueuedRide> LeaderboardQueue::read(const std::filesystem::path& file, std::string& error) const {
    error.clear();
    auto bad = [&](const std::string& why) -> std::optional<QueuedRide> {
        std::error_code ec;
        std::filesystem::rename(file, file.string() + ".bad", ec);
        error = "leaderboard queue " + file.string() + ": " + why + "; moved aside";
        return std::nullopt;
    };
    Json j;
    try {
        j = engine::readJsonFile(file, kMaxRideFileBytes);
    } catch (const engine::JsonReadError& e) {
        if (e.kind == engine::JsonReadError::Kind::Unreadable) {
            error = e.what();
            return std::nullopt;
        }
        return bad(e.reason);
    }
    if (!j.is_object() || !j.contains("server") || !j["server"].is_string() || !j.contains("replay") || !j["replay"].is_object())
        return bad("not a queued ride");
    const int level = j.contains("level") ? engine::jsonInt(j["level"]).value_or(-1) : -1;
    const float distance = j.contains("distance") ? engine::jsonFloat(j["distance"]).value_or(0.0f) : 0.0f;
    if (level < 0 || !(distance > 0)) return bad("level or distance is not a number");
    return QueuedRide{file, j["server"].get<std::string>(), level, distance, std::move(j["replay"])};
}

void LeaderboardQueue::remove(const std::filesystem::path& file) const {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}
