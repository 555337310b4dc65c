/*
 * Holds an exclusive flock for as long as a FolderLock owns the open descriptor. acquire opens and
 * checks the lock file, locks it without waiting and wraps the descriptor; a move leaves -1 in the
 * source, so one object closes it and thereby releases the lock.
 */
#include "engine/store/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

std::optional<FolderLock> FolderLock::acquire(const std::filesystem::path& folder, std::string& error) {
    error.clear();
    std::error_code ec;
    // The result in `ec` is not tested: if the folder is absent, the open below fails and returns
    // nothing.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / kFileName;
    // Never follows a link nor blocks on a FIFO put in its place.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Read before close(), which may overwrite errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            error = "another game is running on the data folder " + folder.string() + " (it holds " + file.string() +
                    "); close it first, or give this one another --data-dir";
        return std::nullopt;
    }
    return FolderLock(fd);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        // Gives up the lock this object already held before taking over the other one.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
