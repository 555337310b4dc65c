#pragma once
// Writing an image as a PNG file (screenshots).
#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

// `rgb`: `height` rows of `width` pixels, 3 bytes each, top row first. False when the file
// cannot be written.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgb);

} // namespace engine
