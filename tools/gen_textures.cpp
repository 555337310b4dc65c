// Draws the game's textures into Assets/Textures/ (or the folder given as the only argument):
// the speed and revolution dials, their needle, and the UI's buttons, joystick, coin and gem;
// then the world's surfaces (grass, asphalt, paint, kerbs, gravel, dirt, concrete, wood, bark,
// leaves, advertising boards), the cloud layer, the soft shadow under a bike and the menu
// column's backing.
//
// Index: canvas, shapes, text, the pictures (dials, UI), surfaces (tiling noise), main.
//
// Dial angles are degrees clockwise on screen from pointing right, the way the GUI pass turns
// the needle: the speed dial reads 0 km/h at -215 and 210 km/h at 0, the revolution dial
// 0 at -200 and 12 000 rpm at 0.
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// A picture with straight (not premultiplied) alpha. Transparent pixels keep the colour painted
// nearest to them (the `bleed` colour at first), so filtering at shape edges shows no dark fringe.
class Canvas {
public:
    Canvas(int w, int h, Rgba bleed)
        : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h), Rgba{bleed.r, bleed.g, bleed.b, 0}) {}

    int width() const { return w_; }
    int height() const { return h_; }

    void blend(int x, int y, Rgba c, float coverage) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        if (a <= 0) return;
        Rgba& d = px_[static_cast<size_t>(y * w_ + x)];
        const float out = a + d.a * (1 - a);
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }

    // Paints where `inside` holds, 4 x 4 samples a pixel, coloured by `color` at the pixel centre.
    void fill(const std::function<bool(float, float)>& inside, const std::function<Rgba(float, float)>& color) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4,
                                       static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4);
                if (hits)
                    blend(x, y, color(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f),
                          static_cast<float>(hits) / 16);
            }
    }
    void fill(const std::function<bool(float, float)>& inside, Rgba c) {
        fill(inside, [c](float, float) { return c; });
    }

    void save(const std::filesystem::path& file) const {
        std::vector<unsigned char> bytes(px_.size() * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            const Rgba& p = px_[i];
            const float ch[4] = {p.r, p.g, p.b, p.a};
            for (size_t k = 0; k < 4; ++k)
                bytes[i * 4 + k] = static_cast<unsigned char>(std::lround(std::clamp(ch[k], 0.0f, 1.0f) * 255));
        }
        if (!stbi_write_png(file.string().c_str(), w_, h_, 4, bytes.data(), w_ * 4))
            throw std::runtime_error(file.string() + ": cannot be written");
        std::printf("wrote %s (%dx%d)\n", file.string().c_str(), w_, h_);
    }

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// ---- shapes ------------------------------------------------------------------------------------

auto disc(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

auto ring(float cx, float cy, float r0, float r1) {
    return [=](float x, float y) {
        const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 >= r0 * r0 && d2 <= r1 * r1;
    };
}

// The angle of (x, y) about the centre, degrees clockwise on screen from pointing right, in (-360, 0].
float screenAngle(float cx, float cy, float x, float y) {
    float a = std::atan2(y - cy, x - cx) * 180 / kPi;  // y down: clockwise positive, (-180, 180]
    if (a > 0) a -= 360;
    return a;
}

auto arc(float cx, float cy, float r0, float r1, float fromDeg, float toDeg) {
    return [=](float x, float y) {
        if (!ring(cx, cy, r0, r1)(x, y)) return false;
        float a = screenAngle(cx, cy, x, y);
        return a >= fromDeg && a <= toDeg;
    };
}

// A bar from radius r0 to r1 along angle `deg`, `width` pixels thick.
auto radialBar(float cx, float cy, float deg, float r0, float r1, float width) {
    const float dx = std::cos(deg * kPi / 180), dy = std::sin(deg * kPi / 180);
    return [=](float x, float y) {
        const float px = x - cx, py = y - cy;
        const float along = px * dx + py * dy;
        const float across = -px * dy + py * dx;
        return along >= r0 && along <= r1 && std::fabs(across) <= width * 0.5f;
    };
}

auto roundedRect(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) {
        const float qx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
        const float qy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && qx * qx + qy * qy <= r * r;
    };
}

// Convex or not, by the even-odd rule.
auto polygon(std::vector<std::pair<float, float>> pts) {
    return [pts = std::move(pts)](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
}

// ---- text --------------------------------------------------------------------------------------

class Font {
public:
    explicit Font(const char* file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error(std::string(file) + ": font not found (fonts-dejavu-core)");
        data_.assign(std::istreambuf_iterator<char>(in), {});
        if (!stbtt_InitFont(&info_, data_.data(), 0)) throw std::runtime_error(std::string(file) + ": not a font");
    }

    float width(const std::string& text, float px) const {
        const float scale = stbtt_ScaleForPixelHeight(&info_, px);
        float w = 0;
        for (char ch : text) {
            int advance = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info_, ch, &advance, &lsb);
            w += static_cast<float>(advance) * scale;
        }
        return w;
    }

    // Draws `text` `px` pixels tall centred on (cx, cy).
    void drawCentred(Canvas& c, const std::string& text, float px, float cx, float cy, Rgba color) const {
        const float scale = stbtt_ScaleForPixelHeight(&info_, px);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
        // Digits and capitals sit between the baseline and about 0.72 of the ascent.
        const float baseline = cy + static_cast<float>(ascent) * scale * 0.36f;
        float x = cx - width(text, px) * 0.5f;
        for (char ch : text) {
            const float fx = x - std::floor(x);
            int w = 0, h = 0, ox = 0, oy = 0;
            unsigned char* bmp = stbtt_GetCodepointBitmapSubpixel(&info_, scale, scale, fx, 0, ch, &w, &h, &ox, &oy);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    c.blend(static_cast<int>(std::floor(x)) + ox + i, static_cast<int>(std::lround(baseline)) + oy + j,
                            color, bmp[j * w + i] / 255.0f);
            stbtt_FreeBitmap(bmp, nullptr);
            int advance = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info_, ch, &advance, &lsb);
            x += static_cast<float>(advance) * scale;
        }
    }

private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
};

// ---- the pictures ------------------------------------------------------------------------------

struct DialSpec {
    float fromDeg, toDeg;  // the sweep, clockwise on screen from pointing right
    float maxValue;        // the value at toDeg
    float major, minor;    // tick spacing in values
    float redFrom;         // the red zone starts here
    std::string unit;
    float labelDivisor;  // labels show value / divisor
};

void drawDial(const DialSpec& d, const Font& font, const std::filesystem::path& file) {
    const int size = 256;
    const float c = size / 2.0f;
    Canvas cv(size, size, {0.1f, 0.1f, 0.12f, 0});
    // Bezel and face.
    cv.fill(disc(c, c, 126), [&](float x, float y) {
        const float t = std::clamp((y - (c - 126)) / 252, 0.0f, 1.0f);
        (void)x;
        return mix(Rgba{0.85f, 0.87f, 0.9f, 1}, Rgba{0.35f, 0.37f, 0.4f, 1}, t);
    });
    cv.fill(disc(c, c, 117), [&](float x, float y) {
        const float r = std::hypot(x - c, y - c) / 117;
        return mix(Rgba{0.13f, 0.14f, 0.17f, 0.96f}, Rgba{0.05f, 0.05f, 0.07f, 0.96f}, r * r);
    });
    auto angleOf = [&](float v) { return d.fromDeg + (d.toDeg - d.fromDeg) * v / d.maxValue; };
    // The red zone.
    cv.fill(arc(c, c, 98, 110, angleOf(d.redFrom), d.toDeg + 0.01f), Rgba{0.85f, 0.12f, 0.08f, 1});
    // Ticks.
    const Rgba tickColor{0.95f, 0.95f, 0.95f, 1};
    for (float v = 0; v <= d.maxValue + 1e-3f; v += d.minor) {
        const bool major = std::fabs(std::remainder(v, d.major)) < 1e-3f;
        cv.fill(radialBar(c, c, angleOf(v), major ? 92 : 100, 110, major ? 3.2f : 1.6f), tickColor);
        if (major) {
            const float a = angleOf(v) * kPi / 180;
            const std::string label = std::to_string(static_cast<int>(std::lround(v / d.labelDivisor)));
            font.drawCentred(cv, label, 19, c + std::cos(a) * 73, c + std::sin(a) * 73, tickColor);
        }
    }
    font.drawCentred(cv, d.unit, 14, c, c + 52, Rgba{0.7f, 0.72f, 0.76f, 1});
    cv.save(file);
}

void drawArrow(const std::filesystem::path& file) {
    // The needle points right; the GUI turns it about the middle of its left edge. Drawn as long
    // as a dial's radius, its tip ends on the dial's ticks.
    Canvas cv(128, 16, {0.9f, 0.12f, 0.06f, 0});
    cv.fill(polygon({{0, 3}, {104, 7}, {108, 8}, {104, 9}, {0, 13}}), Rgba{0.92f, 0.13f, 0.07f, 1});
    cv.fill(polygon({{0, 7.2f}, {100, 7.8f}, {100, 8.2f}, {0, 8.8f}}), Rgba{1, 0.55f, 0.45f, 1});
    cv.fill(roundedRect(0, 2, 10, 14, 2), Rgba{0.2f, 0.2f, 0.22f, 1});
    cv.save(file);
}

void drawButton(const std::filesystem::path& file) {
    // Light grey so the UI colour tints it.
    Canvas cv(256, 96, {1, 1, 1, 0});
    cv.fill(roundedRect(2, 4, 254, 94, 22), Rgba{0, 0, 0, 0.25f});  // shadow
    cv.fill(roundedRect(2, 2, 254, 90, 22), Rgba{0.72f, 0.72f, 0.74f, 1});
    cv.fill(roundedRect(6, 6, 250, 86, 18), [](float, float y) {
        return mix(Rgba{1, 1, 1, 1}, Rgba{0.84f, 0.85f, 0.87f, 1}, std::clamp((y - 6) / 80, 0.0f, 1.0f));
    });
    cv.save(file);
}

void drawRoundButton(const std::filesystem::path& file) {
    // A round touch button, light so the UI colour tints it.
    Canvas cv(128, 128, {1, 1, 1, 0});
    cv.fill(disc(64, 67, 60), Rgba{0, 0, 0, 0.25f});
    cv.fill(disc(64, 63, 60), Rgba{0.7f, 0.71f, 0.74f, 0.9f});
    cv.fill(disc(64, 63, 54), [](float, float y) {
        return mix(Rgba{1, 1, 1, 0.9f}, Rgba{0.82f, 0.83f, 0.86f, 0.9f}, std::clamp((y - 9) / 108, 0.0f, 1.0f));
    });
    cv.save(file);
}

void drawJoystick(const std::filesystem::path& background, const std::filesystem::path& knob) {
    Canvas bg(256, 256, {1, 1, 1, 0});
    bg.fill(disc(128, 128, 124), Rgba{1, 1, 1, 0.18f});
    bg.fill(ring(128, 128, 116, 124), Rgba{1, 1, 1, 0.7f});
    for (float a : {-90.0f, 0.0f, 90.0f, 180.0f}) {
        const float r = a * kPi / 180, dx = std::cos(r), dy = std::sin(r);
        const float tx = 128 + dx * 100, ty = 128 + dy * 100;
        // Small arrow heads pointing outwards.
        bg.fill(polygon({{tx + dx * 10, ty + dy * 10}, {tx - dy * 10, ty + dx * 10}, {tx + dy * 10, ty - dx * 10}}),
                Rgba{1, 1, 1, 0.65f});
    }
    bg.save(background);

    Canvas k(128, 128, {1, 1, 1, 0});
    k.fill(disc(64, 66, 60), Rgba{0, 0, 0, 0.25f});
    k.fill(disc(64, 63, 58), [](float x, float y) {
        const float t = std::clamp(std::hypot(x - 50, y - 46) / 90, 0.0f, 1.0f);
        return mix(Rgba{1, 1, 1, 0.95f}, Rgba{0.72f, 0.74f, 0.78f, 0.95f}, t);
    });
    k.fill(ring(64, 63, 40, 43), Rgba{0.6f, 0.62f, 0.66f, 0.8f});
    k.save(knob);
}

void drawCoin(const std::filesystem::path& file) {
    Canvas cv(64, 64, {0.95f, 0.75f, 0.2f, 0});
    cv.fill(disc(32, 32, 30), Rgba{0.72f, 0.5f, 0.08f, 1});
    cv.fill(disc(32, 32, 26), [](float x, float y) {
        const float t = std::clamp(std::hypot(x - 24, y - 22) / 40, 0.0f, 1.0f);
        return mix(Rgba{1, 0.92f, 0.45f, 1}, Rgba{0.9f, 0.65f, 0.12f, 1}, t);
    });
    std::vector<std::pair<float, float>> star;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float r = i % 2 == 0 ? 15.0f : 6.5f;
        star.push_back({32 + std::cos(a) * r, 33 + std::sin(a) * r});
    }
    cv.fill(polygon(star), Rgba{0.8f, 0.55f, 0.08f, 1});
    cv.save(file);
}

void drawGem(const std::filesystem::path& file) {
    Canvas cv(64, 64, {0.3f, 0.8f, 1, 0});
    // A cut stone seen from the side: a flat table, a crown and a pointed pavilion.
    const float top = 14, girdle = 26, bottom = 58;
    cv.fill(polygon({{18, top}, {46, top}, {60, girdle}, {32, bottom}, {4, girdle}}), Rgba{0.1f, 0.45f, 0.75f, 1});
    cv.fill(polygon({{20, top + 2}, {44, top + 2}, {56, girdle - 1}, {8, girdle - 1}}), Rgba{0.45f, 0.85f, 1, 1});
    cv.fill(polygon({{8, girdle + 1}, {56, girdle + 1}, {32, bottom - 3}}), Rgba{0.2f, 0.65f, 0.95f, 1});
    cv.fill(polygon({{32, girdle + 1}, {56, girdle + 1}, {32, bottom - 3}}), Rgba{0.12f, 0.5f, 0.85f, 1});
    cv.fill(polygon({{22, top + 3}, {30, top + 3}, {24, girdle - 2}, {14, girdle - 2}}), Rgba{0.85f, 0.97f, 1, 1});
    cv.save(file);
}

void drawWhite(const std::filesystem::path& file) {
    Canvas cv(8, 8, {1, 1, 1, 0});
    cv.fill([](float, float) { return true; }, Rgba{1, 1, 1, 1});
    cv.save(file);
}

}  // namespace

// ---- surfaces (tiling noise) -------------------------------------------------------------------
// Surface pictures repeat on the ground and on scenery, so every one tiles: its noise lives on a
// lattice that wraps around the picture. Several octaves each, from blotches a few metres across
// down to grain, so a surface reads as textured near and far (mip levels keep the big ones).

unsigned hash(int x, int y, unsigned seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise in [0, 1) at (u, v) in [0, 1), `period` lattice cells across, wrapping.
float tiledNoise(float u, float v, int period, unsigned seed) {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const auto at = [&](int i, int j) {
        const int wi = ((i % period) + period) % period, wj = ((j % period) + period) % period;
        return static_cast<float>(hash(wi, wj, seed) & 0xffffu) / 65536.0f;
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Octaves from `period` up, each twice as fine and `gain` as strong; in [0, 1).
float fbm(float u, float v, int period, int octaves, unsigned seed, float gain = 0.5f) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += tiledNoise(u, v, period << o, seed + static_cast<unsigned>(o) * 101u) * weight;
        total += weight;
        weight *= gain;
    }
    return sum / total;
}

// A picture painted texel by texel from (u, v) at the texel centre.
void paint(Canvas& cv, const std::function<Rgba(float, float)>& color) {
    for (int y = 0; y < cv.height(); ++y)
        for (int x = 0; x < cv.width(); ++x)
            cv.blend(x, y,
                     color((static_cast<float>(x) + 0.5f) / static_cast<float>(cv.width()),
                           (static_cast<float>(y) + 0.5f) / static_cast<float>(cv.height())),
                     1);
}

Rgba shade(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Grass over 16 m: mown stripes are left out (they would show the repeat); darker and drier
// patches, clover-dark spots, then blades.
void drawGrass(const std::filesystem::path& file) {
    Canvas cv(512, 512, {});
    paint(cv, [](float u, float v) {
        const float patches = fbm(u, v, 3, 3, 11);
        const float dry = std::clamp((fbm(u, v, 5, 2, 12) - 0.55f) * 3.0f, 0.0f, 1.0f);
        const float blades = fbm(u, v, 96, 2, 13, 0.6f);
        const float streak = tiledNoise(u * 0.25f, v, 256, 14);
        Rgba c = mix({0.34f, 0.56f, 0.24f}, {0.27f, 0.47f, 0.19f}, patches);
        c = mix(c, {0.55f, 0.58f, 0.30f}, dry * 0.6f);
        return shade(c, 0.80f + 0.30f * blades + 0.10f * streak);
    });
    cv.save(file);
}

// Asphalt across 9 m of road (u) and 24 m along it (v): aggregate grain, worn lighter patches,
// darker rubber laid down along the two racing lines, tar-sealed cracks and a repair patch.
void drawAsphalt(const std::filesystem::path& file) {
    Canvas cv(512, 512, {});
    paint(cv, [](float u, float v) {
        const float grain = tiledNoise(u, v, 256, 21);
        const float fine = tiledNoise(u, v, 128, 22);
        const float wear = fbm(u, v, 4, 3, 23);
        // Rubber: bands at 35 % and 65 % across, wavering along the road.
        const float wobble = (fbm(0.5f, v, 3, 2, 24) - 0.5f) * 0.08f;
        const auto band = [&](float centre, float width) {
            const float d = (u - centre - wobble) / width;
            return std::exp(-d * d);
        };
        const float rubber = (band(0.33f, 0.06f) + band(0.67f, 0.06f)) * (0.55f + 0.45f * fbm(u, v, 16, 2, 25));
        // Sealed cracks: thin lines where a coarse noise crosses its middle, only in some places.
        const float crackZone = std::clamp((fbm(u, v, 2, 2, 27) - 0.52f) * 8, 0.0f, 1.0f);
        const float crack = crackZone * std::clamp(1 - std::fabs(fbm(u, v, 4, 2, 26) - 0.5f) * 220, 0.0f, 1.0f);
        const bool patch = u > 0.12f && u < 0.27f && v > 0.58f && v < 0.71f;
        float g = 0.27f + 0.07f * wear + 0.10f * (grain - 0.5f) + 0.05f * (fine - 0.5f);
        if (patch) g -= 0.05f;
        g *= 1 - 0.35f * std::min(rubber, 1.0f);
        g *= 1 - 0.22f * crack;
        return Rgba{g, g * 1.02f, g * 1.07f};
    });
    cv.save(file);
}

// A painted line across its width (u) and 4 m along (v): worn white, greyer and broken at the
// edges where tyres and weather take it.
void drawPaint(const std::filesystem::path& file) {
    Canvas cv(64, 256, {});
    paint(cv, [](float u, float v) {
        const float edge = std::min(u, 1 - u) * 2;  // 0 at the edges, 1 in the middle
        const float wear = fbm(u, v, 8, 3, 31);
        const float worn = std::clamp((wear - 0.35f - edge * 0.4f) * 4, 0.0f, 1.0f);
        const float g = 0.90f - 0.12f * tiledNoise(u, v, 32, 32) - 0.10f * (1 - edge);
        return mix(Rgba{g, g, g * 0.97f}, Rgba{0.36f, 0.37f, 0.39f}, (1 - worn) * (edge < 0.3f ? 0.8f : 0.15f));
    });
    cv.save(file);
}

// Kerb stones across 1 m (u) and 2 m along (v): a red and a white block, rounded shading
// across, chipped paint.
void drawKerb(const std::filesystem::path& file) {
    Canvas cv(128, 256, {});
    paint(cv, [](float u, float v) {
        const bool red = v < 0.5f;
        const float across = 0.85f + 0.15f * std::sin(u * kPi);
        const float seam = std::min(std::fabs(v - 0.5f), std::min(v, 1 - v)) < 0.012f ? 0.6f : 1.0f;
        const float chip = fbm(u, v, 8, 3, 41);
        Rgba c = red ? Rgba{0.80f, 0.10f, 0.08f} : Rgba{0.93f, 0.92f, 0.88f};
        c = mix(c, {0.45f, 0.44f, 0.42f}, std::clamp((chip - 0.68f) * 6, 0.0f, 1.0f));
        return shade(c, across * seam * (0.9f + 0.2f * tiledNoise(u, v, 64, 42)));
    });
    cv.save(file);
}

// Gravel over 4 m: pebbles of a few centimetres in beige and grey.
void drawGravel(const std::filesystem::path& file) {
    Canvas cv(256, 256, {});
    paint(cv, [](float u, float v) {
        const float stones = tiledNoise(u, v, 128, 51);
        const float tone = tiledNoise(u, v, 64, 52);
        const float drift = fbm(u, v, 4, 2, 53);
        Rgba c = mix({0.72f, 0.66f, 0.55f}, {0.55f, 0.54f, 0.52f}, tone);
        return shade(c, 0.70f + 0.45f * stones * stones + 0.15f * drift);
    });
    cv.save(file);
}

// Dirt over 6 m: brown earth with ruts and dry dust.
void drawDirt(const std::filesystem::path& file) {
    Canvas cv(256, 256, {});
    paint(cv, [](float u, float v) {
        const float n = fbm(u, v, 4, 5, 61, 0.55f);
        const float dust = std::clamp((fbm(u, v, 6, 2, 62) - 0.5f) * 3, 0.0f, 1.0f);
        Rgba c = mix({0.42f, 0.31f, 0.21f}, {0.62f, 0.52f, 0.40f}, dust);
        return shade(c, 0.75f + 0.45f * n);
    });
    cv.save(file);
}

// Concrete over 4 m: panels with seams, stains and pores.
void drawConcrete(const std::filesystem::path& file) {
    Canvas cv(256, 256, {});
    paint(cv, [](float u, float v) {
        const float seam = (std::fmod(u * 2, 1.0f) < 0.012f || std::fmod(v * 2, 1.0f) < 0.012f) ? 0.72f : 1.0f;
        const float stain = fbm(u, v, 3, 3, 71);
        const float pores = tiledNoise(u, v, 128, 72);
        const float g = (0.70f + 0.14f * stain + 0.08f * pores) * seam;
        return Rgba{g, g * 0.99f, g * 0.96f};
    });
    cv.save(file);
}

// Wooden boards over 2 m (u) and 1 m (v): planks running across with grain and knots.
void drawWood(const std::filesystem::path& file) {
    Canvas cv(256, 128, {});
    paint(cv, [](float u, float v) {
        const int plank = static_cast<int>(v * 6);
        const float pv = v * 6 - static_cast<float>(plank);
        const float grain = tiledNoise(u, v * 0.5f + static_cast<float>(plank) * 0.13f, 64, 81);
        const float tone = static_cast<float>(hash(plank, 0, 82) & 255u) / 255.0f;
        const float gap = pv < 0.06f ? 0.45f : 1.0f;
        Rgba c = mix({0.50f, 0.36f, 0.22f}, {0.62f, 0.47f, 0.30f}, tone);
        return shade(c, (0.80f + 0.30f * grain) * gap);
    });
    cv.save(file);
}

// Bark over 1 m: furrows running up.
void drawBark(const std::filesystem::path& file) {
    Canvas cv(128, 128, {});
    paint(cv, [](float u, float v) {
        const float furrows = fbm(u, v * 0.25f, 16, 3, 91);
        return shade({0.40f, 0.29f, 0.19f}, 0.55f + 0.7f * furrows);
    });
    cv.save(file);
}

// Leaves over 3 m: clumps of light and dark green.
void drawLeaves(const std::filesystem::path& file) {
    Canvas cv(256, 256, {});
    paint(cv, [](float u, float v) {
        const float clumps = fbm(u, v, 8, 3, 101);
        const float leaf = tiledNoise(u, v, 96, 102);
        Rgba c = mix({0.13f, 0.33f, 0.12f}, {0.30f, 0.52f, 0.20f}, clumps);
        return shade(c, 0.65f + 0.55f * leaf * clumps + 0.15f);
    });
    cv.save(file);
}

// Advertising boards over their own length (u) and height (v): a row of coloured panels with
// a bold word each, so the run of boards passing by reads as signage.
void drawBanner(const Font& font, const std::filesystem::path& file) {
    Canvas cv(512, 64, {});
    const Rgba colours[] = {{0.10f, 0.25f, 0.65f}, {0.95f, 0.75f, 0.10f}, {0.80f, 0.12f, 0.10f}, {0.12f, 0.55f, 0.25f}};
    const Rgba ink[] = {{1, 1, 1}, {0.1f, 0.1f, 0.1f}, {1, 1, 1}, {1, 1, 1}};
    const char* words[] = {"WHEELIE", "RIDE ON", "FULL GAS", "KEEP IT UP"};
    for (int i = 0; i < 4; ++i) {
        const float x0 = static_cast<float>(i) * 128;
        cv.fill(
            [=](float x, float) { return x >= x0 && x < x0 + 128; },
            [=](float x, float y) { return shade(colours[i], 0.92f + 0.1f * tiledNoise(x / 512, y / 64, 32, 111)); });
        cv.fill([=](float x, float y) { return x >= x0 && x < x0 + 128 && (y < 4 || y >= 60); },
                Rgba{0.95f, 0.95f, 0.95f});
        font.drawCentred(cv, words[i], 21, x0 + 64, 32, ink[i]);
    }
    cv.save(file);
}

// A cloud layer: white tops, grey-blue undersides, clear gaps; alpha is the cover.
void drawClouds(const std::filesystem::path& file) {
    Canvas cv(512, 512, {1, 1, 1});
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / 512, v = (static_cast<float>(y) + 0.5f) / 512;
            const float d = fbm(u, v, 4, 5, 121, 0.55f);
            const float cover = std::clamp((d - 0.47f) * 3.2f, 0.0f, 1.0f);
            const float haze = 0.10f + 0.08f * fbm(u, v, 8, 2, 122);  // thin veil everywhere
            const float body = fbm(u + 0.01f, v + 0.01f, 4, 5, 121, 0.55f);
            const float lit = std::clamp(0.80f + (d - body) * 12 + 0.2f * cover, 0.6f, 1.0f);
            const Rgba c{lit * 0.98f, lit * 0.98f, lit};
            cv.blend(x, y, Rgba{c.r, c.g, c.b, std::max(cover * 0.92f, haze)}, 1);
        }
    cv.save(file);
}

// The menu column's backing: dark blue-grey carbon weave, faint enough to keep text readable.
void drawMenuPanel(const std::filesystem::path& file) {
    Canvas cv(256, 256, {});
    paint(cv, [](float u, float v) {
        const float a = std::fmod((u + v) * 32, 1.0f), b = std::fmod((u - v + 1) * 32, 1.0f);
        const bool over = (static_cast<int>((u + v) * 32) + static_cast<int>((u - v + 1) * 32)) % 2 == 0;
        const float weave = over ? std::sin(a * kPi) : std::sin(b * kPi);
        const float cloud = fbm(u, v, 3, 3, 131);
        const float k = 0.82f + 0.12f * weave + 0.14f * cloud;
        return Rgba{0.060f * k, 0.078f * k, 0.115f * k};
    });
    cv.save(file);
}

// A soft dark oval for under a bike: alpha falls off smoothly to nothing at the edge.
void drawContactShadow(const std::filesystem::path& file) {
    Canvas cv(64, 128, {0, 0, 0});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / 32 - 1, dy = (static_cast<float>(y) + 0.5f) / 64 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Dark over the middle third, then a smooth fall to nothing at the edge.
            const float a = std::clamp((1 - r) / 0.65f, 0.0f, 1.0f);
            cv.blend(x, y, Rgba{0, 0, 0, a * a * (3 - 2 * a) * 0.8f}, 1);
        }
    cv.save(file);
}

int main(int argc, char** argv) {
    try {
        const std::filesystem::path dir =
            argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(WHEELIE_ASSET_DIR) / "Textures";
        std::filesystem::create_directories(dir);
        const Font font(kFontFile);
        drawDial({-215, 0, 210, 30, 10, 180, "km/h", 1}, font, dir / "dashboard.png");
        drawDial({-200, 0, 12000, 1000, 500, 10000, "x1000 rpm", 1000}, font, dir / "chrono.png");
        drawArrow(dir / "arrow.png");
        drawButton(dir / "button.png");
        drawRoundButton(dir / "button_round.png");
        drawJoystick(dir / "joystick_bg.png", dir / "joystick_knob.png");
        drawCoin(dir / "coin.png");
        drawGem(dir / "gem.png");
        drawWhite(dir / "white.png");
        drawGrass(dir / "grass.png");
        drawAsphalt(dir / "asphalt.png");
        drawPaint(dir / "paint.png");
        drawKerb(dir / "kerb.png");
        drawGravel(dir / "gravel.png");
        drawDirt(dir / "dirt.png");
        drawConcrete(dir / "concrete.png");
        drawWood(dir / "wood.png");
        drawBark(dir / "bark.png");
        drawLeaves(dir / "leaves.png");
        drawBanner(font, dir / "banner.png");
        drawClouds(dir / "clouds.png");
        drawContactShadow(dir / "contact_shadow.png");
        drawMenuPanel(dir / "menu_panel.png");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_textures: %s\n", e.what());
        return 1;
    }
}
