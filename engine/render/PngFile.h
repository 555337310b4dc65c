#pragma once
// Writing an image as a PNG file (screenshots).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// `rgb`: `height` rows of `width` pixels, 3 bytes each, top row first. Written atomically. False
// when the file cannot be written, with the reason (naming the file) in `why` if given.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgb,
              std::string* why = nullptr);

}  // namespace engine
