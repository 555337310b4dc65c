#pragma once
// One game process per data folder: two writing the same store, ghosts and replays would each
// save over the other's progress. The lock is an flock on "wheelie.lock" in the folder, held
// while the process lives (the system drops it when the process ends, however it ends).
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class FolderLock {
public:
    static constexpr const char* kFileName = "wheelie.lock";

    // Takes the folder's lock (making the folder as needed). When another process holds it:
    // nothing, and `error` says so, naming the folder. When no lock can be had at all (a folder
    // that cannot be made or written): nothing and `error` empty; such a folder holds no store
    // either.
    static std::optional<FolderLock> acquire(const std::filesystem::path& folder, std::string& error);

    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace engine
