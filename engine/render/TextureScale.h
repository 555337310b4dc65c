#pragma once
// Smaller copies of textures for renderers that cannot afford the full size (software
// rasterisers): each halving averages 2 x 2 texels, as a mip level would.
#include <cstdint>
#include <vector>

namespace engine {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4, rows top first
};

// Halves the image until neither side exceeds `maxSide` (0 or negative: left as it is). An odd
// side loses its last texel; a side of 1 stays 1 while the other is halved.
void shrinkToFit(RgbaImage& image, int maxSide);

} // namespace engine
