/*
 * Shrinks RGBA images by 2 x 2 averaging. The size limit and the mip chain both repeat the same
 * halving, so each result is made from the level before it, not from the full image.
 */
#include "engine/render/TextureScale.h"

#include <algorithm>

namespace engine {

RgbaImage halved(const RgbaImage& image) {
    const int w = std::max(1, image.width / 2), h = std::max(1, image.height / 2);
    RgbaImage out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    // A side already at 1 is not halved: its texels pair with themselves.
    const size_t sx = image.width > 1 ? 4 : 0;
    const size_t sy = image.height > 1 ? static_cast<size_t>(image.width) * 4 : 0;
    // Steps over two whole source rows, the unused last texel of an odd width included: at width 5
    // a row reads texels 0 to 3 and the next starts 40 bytes on.
    const size_t rowStep =
        image.height > 1 ? 2 * static_cast<size_t>(image.width) * 4 : static_cast<size_t>(image.width) * 4;
    const size_t colStep = image.width > 1 ? 8 : 4;
    const uint8_t* row = image.pixels.data();
    uint8_t* to = out.pixels.data();
    for (int y = 0; y < h; ++y, row += rowStep) {
        const uint8_t* p = row;
        // The 2 added before the division rounds to nearest: 0, 0, 1, 1 sums to 2 and gives 1
        // instead of 0.
        for (int x = 0; x < w; ++x, p += colStep)
            for (size_t c = 0; c < 4; ++c)
                *to++ = static_cast<uint8_t>((p[c] + p[sx + c] + p[sy + c] + p[sy + sx + c] + 2) / 4);
    }
    return out;
}

void shrinkToFit(RgbaImage& image, int maxSide) {
    // A side never falls below 1, so with a limit of 0 the loop would not end.
    if (maxSide <= 0) return;
    while (image.width > maxSide || image.height > maxSide) image = halved(image);
}

std::vector<RgbaImage> mipChain(RgbaImage base) {
    std::vector<RgbaImage> levels;
    levels.push_back(std::move(base));
    while (levels.back().width > 1 || levels.back().height > 1) levels.push_back(halved(levels.back()));
    return levels;
}

}  // namespace engine
