#include "engine/core/AtomicWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

std::string failure(const std::filesystem::path& file, const std::string& why) {
    return file.string() + ": cannot be written (" + why + ")";
}

std::string lastError() { return std::strerror(errno); }

// Where the bytes end up: the file, or the regular file a link points to.
std::filesystem::path destination(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(file, ec);
    return ec ? file : target;
}

// Temporary files of `dest` left by a process that was killed while writing it: its name
// carries the writer's process id, and no such process is running any more.
void removeStaleTemporaries(const std::filesystem::path& dest) {
    std::string prefix(1, '.');
    prefix.append(dest.filename().native()).push_back('.');
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dest.has_parent_path() ? dest.parent_path() : ".", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink(it->path().c_str());
    }
}

// Opens a fresh temporary file beside `dest`, named after it and this process.
int openTemporary(const std::filesystem::path& dest, mode_t mode, std::filesystem::path& temp) {
    for (int n = 0; n < 100; ++n) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%d.tmp", static_cast<long>(::getpid()), n);
        std::string name(1, '.');
        name.append(dest.filename().native()).append(suffix);
        temp = dest.parent_path() / name;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string unwritableReason(const std::filesystem::path& file) {
    if (file.empty()) return "no file name";
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode) && ::stat(file.c_str(), &st) != 0) return "a link to nothing";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return {};
}

void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes) {
    if (const std::string why = unwritableReason(file); !why.empty()) throw FileWriteError(failure(file, why));
    const std::filesystem::path dest = destination(file);
    std::error_code ec;
    if (dest.has_parent_path()) std::filesystem::create_directories(dest.parent_path(), ec);
    // A new file gets the usual 0666 less the umask; a replaced one keeps its mode.
    struct stat old {};
    const mode_t mode = ::stat(dest.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0666;
    removeStaleTemporaries(dest);
    std::filesystem::path temp;
    const int fd = openTemporary(dest, mode, temp);
    if (fd < 0) throw FileWriteError(failure(file, lastError()));
    if (::stat(dest.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    std::string why = ok ? "" : lastError();
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = lastError();
    }
    if (ok && ::rename(temp.c_str(), dest.c_str()) != 0) {
        ok = false;
        why = lastError();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw FileWriteError(failure(file, why));
    }
    // The rename itself reaches the disk with the folder's entry.
    const std::filesystem::path folder = dest.has_parent_path() ? dest.parent_path() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace engine
