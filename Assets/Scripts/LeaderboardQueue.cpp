/*
 * Keeps the rides waiting for one server as JSON files, in a folder named by a hash of the
 * server's address. The list lives on disk alone: time and level are in the file names, so sorting
 * and matching by level open no file. Adding a ride stores it first, then removes the level's
 * other rides.
 */
#include "Scripts/LeaderboardQueue.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>

using engine::Json;

namespace {

std::string timeStamp() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // 1700000000000 has 13 digits, so two zeros go in front; text sorts as numbers do only at
    // equal length.
    std::string s = std::to_string(ms);
    return std::string(s.size() < 15 ? 15 - s.size() : 0, '0') + s;  // names sort by time
}

// FNV-1a, 64 bits: a folder name for any address, the same on every run.
std::string serverKey(const std::string& server) {
    uint64_t h = 1469598103934665603ull;
    for (const char c : server) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

void writeWhole(const std::filesystem::path& file, const std::string& text) {
    // Written beside and renamed: a ride is in the queue whole or not at all.
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        // The block closes the stream before the rename. The name ends in .json.tmp, so waiting()
        // passes over a leftover from a crash.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("leaderboard queue " + tmp.string() + ": cannot be written");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec)
        throw std::runtime_error("leaderboard queue " + file.string() + ": cannot be written (" + ec.message() + ")");
}

}  // namespace

LeaderboardQueue::LeaderboardQueue(const std::filesystem::path& folder, const std::string& server)
    : folder_(folder / serverKey(server)), server_(server) {}

std::filesystem::path LeaderboardQueue::add(int level, float distance, const Json& replay) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // Which server the folder is for, for whoever looks into it.
    if (!std::filesystem::exists(folder_ / "server.txt", ec)) std::ofstream(folder_ / "server.txt") << server_ << "\n";
    const std::string suffix = "-level-" + std::to_string(level) + ".json";
    std::filesystem::path file = folder_ / ("ride-" + timeStamp() + suffix);
    // Two rides for one level in the same millisecond would share a name, and the rename would
    // replace the first.
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
        file = folder_ / ("ride-" + timeStamp() + "-" + std::to_string(n) + suffix);
    // If this throws, nothing has been removed yet and the level's earlier ride stays queued.
    writeWhole(file, Json{{"level", level}, {"distance", distance}, {"replay", replay}}.dump());
    for (const std::filesystem::path& older : waiting())
        if (older != file && levelOf(older) == level) remove(older);
    return file;
}

std::vector<std::filesystem::path> LeaderboardQueue::waiting() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With no folder yet, the iterator sets `ec` and equals the end, so the list is empty.
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && name.rfind("ride-", 0) == 0 && e.path().extension() == ".json")
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void LeaderboardQueue::remove(const std::filesystem::path& file) const {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

// ride-001700000000000-level-12.json gives 12: the stem drops .json, and parsing starts 7
// characters, the length of "-level-", past the match. Otherwise -1: "12a" stops before the end,
// "-3" is negative, and a number too big for int sets `err`.
int LeaderboardQueue::levelOf(const std::filesystem::path& file) {
    const std::string name = file.stem().string();
    const size_t at = name.rfind("-level-");
    if (at == std::string::npos) return -1;
    int level = -1;
    const char* first = name.data() + at + 7;
    const char* last = name.data() + name.size();
    const auto [end, err] = std::from_chars(first, last, level);
    return err == std::errc() && end == last && level >= 0 ? level : -1;
}
