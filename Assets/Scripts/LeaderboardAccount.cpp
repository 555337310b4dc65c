/*
 * Loads, checks and saves the id and token held for each server, as one JSON file. Loading drops
 * entries that fail the same two checks callers can apply to a server's answers. Saving replaces
 * the whole file with the map it is given, so the map must hold each account that is to survive.
 */
#include "Scripts/LeaderboardAccount.h"

#include "engine/core/Json.h"
#include "engine/core/JsonRead.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LeaderboardAccounts {

using engine::Json;

bool validId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // The cast keeps isalnum defined for bytes above 0x7f, where char may be negative. With '/'
    // and '?' refused, an id stays one path segment.
    for (const char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

bool validToken(const std::string& token) {
    if (token.empty() || token.size() > 512) return false;
    // Space, CR and LF fall below 0x21, so a token cannot end its header line.
    for (const char ch : token)
        if (const auto c = static_cast<unsigned char>(ch); c < 0x21 || c > 0x7e) return false;
    return true;
}

// `error` may be set although accounts come back: after the permissions message the read goes on,
// and a later parse failure overwrites that message.
std::map<std::string, LeaderboardAccount> load(const std::filesystem::path& file, std::string& error) {
    error.clear();
    std::map<std::string, LeaderboardAccount> accounts;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return accounts;
    struct stat st {};
    // Mode 0644 & 077 leaves 044, so the file is open to others; 0600 leaves 0.
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        ::chmod(file.c_str(), 0600);
        error = "leaderboard accounts " + file.string() + ": others could read it; it is private again";
    }
    Json j;
    try {
        j = engine::readJsonFile(file, 256 * 1024);
    } catch (const engine::JsonReadError& e) {
        error = "leaderboard accounts " + file.string() + ": " + e.reason + "; the player registers again";
        return {};
    }
    if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_object()) {
        error = "leaderboard accounts " + file.string() + ": expected {\"accounts\": {server: {\"id\", \"token\"}}}";
        return {};
    }
    for (const auto& [server, a] : j["accounts"].items()) {
        if (!a.is_object() || !a.contains("id") || !a["id"].is_string() || !a.contains("token") ||
            !a["token"].is_string())
            continue;
        LeaderboardAccount account{a["id"].get<std::string>(), a["token"].get<std::string>()};
        if (validId(account.id) && validToken(account.token)) accounts[server] = std::move(account);
    }
    return accounts;
}

void save(const std::filesystem::path& file, const std::map<std::string, LeaderboardAccount>& accounts) {
    Json all = Json::object();
    for (const auto& [server, a] : accounts) all[server] = {{"id", a.id}, {"token", a.token}};
    const std::string text = Json{{"accounts", all}}.dump(2) + "\n";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    auto fail = [&](const char* what) {
        // Copied before the unlink, which may itself change errno.
        const std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        throw std::runtime_error("leaderboard accounts " + file.string() + ": cannot be " + what + " (" + why + ")");
    };
    ::unlink(tmp.c_str());
    // O_EXCL and the mode at creation: the token is never readable by others, not for a moment.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) fail("written");
    ::fchmod(fd, 0600);  // whatever the umask
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from `done`.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            fail("written");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) fail("written");
    // The data is synced before this, so the new name does not point at unwritten bytes. The
    // temporary file is in the same folder, which lets the rename replace the old one in one step.
    if (::rename(tmp.c_str(), file.c_str()) != 0) fail("replaced");
}

}  // namespace LeaderboardAccounts
