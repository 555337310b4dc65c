#include "engine/render/TextureScale.h"

#include <algorithm>

namespace engine {

void shrinkToFit(RgbaImage& image, int maxSide) {
    if (maxSide <= 0) return;
    while (image.width > maxSide || image.height > maxSide) {
        const int w = std::max(1, image.width / 2), h = std::max(1, image.height / 2);
        std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        const auto at = [&](int x, int y, int c) {
            x = std::min(x, image.width - 1);
            y = std::min(y, image.height - 1);
            return static_cast<int>(image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)]);
        };
        // A side already at 1 is not halved: its texels pair with themselves.
        const int sx = image.width > 1 ? 2 : 1, sy = image.height > 1 ? 2 : 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const int sum = at(x * sx, y * sy, c) + at(x * sx + sx - 1, y * sy, c) + at(x * sx, y * sy + sy - 1, c) +
                                    at(x * sx + sx - 1, y * sy + sy - 1, c);
                    out[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
                        static_cast<uint8_t>((sum + 2) / 4);
                }
        image = RgbaImage{w, h, std::move(out)};
    }
}

} // namespace engine
