/*
 * Encodes 8-bit RGB pixels as PNG in memory, then hands the finished bytes to the atomic file
 * writer.
 */
#include "engine/render/PngFile.h"

#include "engine/core/AtomicWrite.h"

#include <stb_image_write.h>

#include <string>

namespace engine {

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgb,
              std::string* why) {
    // Widened to size_t before multiplying, so a large picture cannot overflow int. A longer
    // buffer passes; its extra bytes are not read.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        if (why) *why = "no picture";
        return false;
    }
    // Encoded in memory, then written whole: a full disk leaves no truncated picture behind.
    std::string png;
    // The encoder may deliver its output in pieces, so each call appends.
    const auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // The last argument is the row stride: rows are packed without padding.
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) {
        if (why) *why = "cannot encode the picture";
        return false;
    }
    try {
        writeFileAtomic(file, png);
    } catch (const FileWriteError& e) {
        if (why) *why = e.what();
        return false;
    }
    return true;
}

}  // namespace engine
