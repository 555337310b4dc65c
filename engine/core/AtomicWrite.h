#pragma once
// Writing a file the game keeps (settings, replays, ghosts, reports, screenshots) so that a
// full disk or a kill at any moment leaves the old file or the new one, never half of either:
// the bytes go to a temporary name in the same folder, are flushed to the disk, and the temporary
// file is renamed over the old one. Only a regular file (or nothing) is ever replaced: a FIFO, a
// device or a folder in its place is refused, so a write can neither block nor land in a device.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// "FILE: cannot be written (why)".
struct FileWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes `bytes` as `file`, making its folders as needed. A symbolic link to a regular file is
// followed (the link stays, its target is replaced). Throws FileWriteError; the temporary file is
// gone whatever happened, and those of writers killed while writing the same file go too.
void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes);

// Why `file` cannot be replaced by writeFileAtomic ("not a regular file", ...), or empty when it
// can (absent, or a regular file). For refusing an output before a long run rather than after it.
std::string unwritableReason(const std::filesystem::path& file);

}  // namespace engine
