/*
 * Runs the game's own binary as a child process that turns a replay into a ghost file, and turns
 * the way the child ended into a message for the caller. The paths and arguments are built before
 * the fork; the child then redirects its output, limits itself and execs, while the parent waits.
 * The child's stderr goes to a file beside the ghost, whose last line can become the error text
 * and which is removed afterwards.
 */
#include "app/RivalGhost.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace app {

namespace {

constexpr rlim_t kCpuSeconds = 60;                 // a ten-minute ride takes a few seconds headless
constexpr rlim_t kAddressBytes = rlim_t{4} << 30;  // a headless ride maps well under 1 GB
constexpr const char* kMostFrames = "36000";       // ten minutes at 60 fps

// Keeps the last line that is not empty, cut to 200 bytes; a file that cannot be opened gives an
// empty string.
std::string lastLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last.size() > 200 ? last.substr(0, 200) : last;
}

}  // namespace

std::string rideRivalGhost(const std::filesystem::path& assets, const std::filesystem::path& replay,
                           const std::filesystem::path& ghost) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "the game binary cannot be found (" + ec.message() + ")";
    const std::filesystem::path errors = ghost.string() + ".log";
    std::vector<std::string> args{exe.string(),    "--headless",  "--quiet",      "--replay",
                                  replay.string(), "--ghost-out", ghost.string(), "--assets",
                                  assets.string(), "--frames",    kMostFrames};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the exec; execv
    // needs the null pointer at the end.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errorsPath = errors.string();
    // Only async-signal-safe calls between fork and exec: this process has other threads.
    const pid_t pid = ::fork();
    if (pid < 0) return std::string("cannot start the game binary (") + std::strerror(errno) + ")";
    if (pid == 0) {
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) ::dup2(out, 1);
        if (err >= 0) ::dup2(err, 2);
        const rlimit cpu{kCpuSeconds, kCpuSeconds};
        ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef WHEELIE_SANITIZE_BUILD  // the sanitizers reserve terabytes of address space
        const rlimit memory{kAddressBytes, kAddressBytes};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    const std::string said = lastLine(errors);
    std::filesystem::remove(errors, ec);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFSIGNALED(status))
        return "the ride of the replay was stopped (signal " + std::to_string(WTERMSIG(status)) + ")";
    // A failed exec exits with 127 and writes nothing to stderr, so it is reported by its status
    // number.
    return said.empty() ? "the ride of the replay failed (status " + std::to_string(WEXITSTATUS(status)) + ")" : said;
}

}  // namespace app
