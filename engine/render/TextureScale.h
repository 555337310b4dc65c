#pragma once
// Smaller copies of textures: the mip levels a texture is drawn from, and for renderers that
// cannot afford the full size (software rasterisers) a smaller first level. Each halving
// averages 2 x 2 texels, as GL's own mip-map generation does on even sides.
#include <cstdint>
#include <vector>

namespace engine {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4, rows top first
};

// The image at half its size. An odd side loses its last texel; a side of 1 stays 1 while the
// other is halved.
RgbaImage halved(const RgbaImage& image);
// Halves the image until neither side exceeds `maxSide` (0 or negative: left as it is).
void shrinkToFit(RgbaImage& image, int maxSide);
// `base` and its halvings down to 1 x 1: the levels of a mip-mapped texture, largest first.
std::vector<RgbaImage> mipChain(RgbaImage base);

}  // namespace engine
