// Draws the game's desktop icon, a bike on its rear wheel on an orange tile, at the hicolor
// sizes, into app/desktop/icons/NxN.png. Run by hand; the output is checked in.
//     build/tools/gen_icon
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    const float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(wx - t * vx, wy - t * vy);
}

// Colour of the icon at (x, y) in 0..1, y down; alpha 0 outside the tile.
Rgba shade(float x, float y) {
    // The tile: a rounded square with a warm gradient.
    const float m = 0.04f, rad = 0.2f;
    const float qx = std::max(std::fabs(x - 0.5f) - (0.5f - m - rad), 0.0f),
                qy = std::max(std::fabs(y - 0.5f) - (0.5f - m - rad), 0.0f);
    if (std::hypot(qx, qy) > rad) return {0, 0, 0, 0};
    Rgba c{1.0f - 0.15f * y, 0.68f - 0.45f * y, 0.12f, 1};
    const Rgba dark{0.09f, 0.09f, 0.14f, 1};
    // The ground.
    if (std::fabs(y - 0.83f) < 0.018f && x > 0.12f && x < 0.88f) c = {1, 0.95f, 0.85f, 1};
    // Wheels: the rear on the ground, the front lifted.
    const float rearX = 0.33f, rearY = 0.66f, frontX = 0.69f, frontY = 0.38f, outer = 0.15f, inner = 0.085f;
    for (const auto& [cx, cy] : {std::pair{rearX, rearY}, std::pair{frontX, frontY}}) {
        const float d = std::hypot(x - cx, y - cy);
        if (d < outer && d > inner) c = dark;
        if (d < 0.03f) c = dark;
    }
    // Frame, fork, seat and rider.
    if (segmentDistance(x, y, rearX, rearY, 0.56f, 0.47f) < 0.035f) c = dark;
    if (segmentDistance(x, y, 0.56f, 0.47f, frontX, frontY) < 0.03f) c = dark;
    if (segmentDistance(x, y, 0.43f, 0.52f, 0.60f, 0.40f) < 0.05f) c = dark;
    if (segmentDistance(x, y, 0.44f, 0.50f, 0.40f, 0.30f) < 0.05f) c = dark;   // the rider's back, leaning
    if (std::hypot(x - 0.40f, y - 0.22f) < 0.065f) c = {1, 1, 1, 1};           // helmet
    if (segmentDistance(x, y, 0.42f, 0.33f, 0.60f, 0.36f) < 0.025f) c = dark;  // arms to the bars
    return c;
}

}  // namespace

int main() {
    const std::filesystem::path dir = std::filesystem::path(WHEELIE_SOURCE_DIR) / "app/desktop/icons";
    std::filesystem::create_directories(dir);
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        constexpr int kSub = 4;  // samples per pixel along each axis
        std::vector<unsigned char> px(static_cast<size_t>(size * size * 4));
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                float r = 0, g = 0, b = 0, a = 0;
                for (int sj = 0; sj < kSub; ++sj)
                    for (int si = 0; si < kSub; ++si) {
                        const Rgba c = shade(
                            (static_cast<float>(i) + (static_cast<float>(si) + 0.5f) / kSub) / static_cast<float>(size),
                            (static_cast<float>(j) + (static_cast<float>(sj) + 0.5f) / kSub) /
                                static_cast<float>(size));
                        r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                    }
                unsigned char* p = &px[static_cast<size_t>((j * size + i) * 4)];
                const float n = kSub * kSub;
                p[0] = static_cast<unsigned char>(a > 0 ? std::lround(255 * r / a) : 0);
                p[1] = static_cast<unsigned char>(a > 0 ? std::lround(255 * g / a) : 0);
                p[2] = static_cast<unsigned char>(a > 0 ? std::lround(255 * b / a) : 0);
                p[3] = static_cast<unsigned char>(std::lround(255 * a / n));
            }
        const std::string file = (dir / (std::to_string(size) + "x" + std::to_string(size) + ".png")).string();
        if (!stbi_write_png(file.c_str(), size, size, 4, px.data(), size * 4)) {
            std::fprintf(stderr, "gen_icon: %s: cannot be written\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
