// Draws the game's textures into Assets/Textures/ (or the folder given as the only argument):
// the speed and revolution dials, their needle, and the UI's buttons, joystick, coin and gem.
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
    Canvas(int w, int h, Rgba bleed) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, Rgba{bleed.r, bleed.g, bleed.b, 0}) {}

    int width() const { return w_; }
    int height() const { return h_; }

    void blend(int x, int y, Rgba c, float coverage) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        if (a <= 0) return;
        Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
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
                if (hits) blend(x, y, color(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), static_cast<float>(hits) / 16);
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
            for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<unsigned char>(std::lround(std::clamp(ch[k], 0.0f, 1.0f) * 255));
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
                    c.blend(static_cast<int>(std::floor(x)) + ox + i, static_cast<int>(std::lround(baseline)) + oy + j, color,
                            bmp[j * w + i] / 255.0f);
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
    float labelDivisor;    // labels show value / divisor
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

} // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path dir = argc > 1 ? std::filesystem::path(argv[1])
                                                   : std::filesystem::path(WHEELIE_ASSET_DIR) / "Textures";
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
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_textures: %s\n", e.what());
        return 1;
    }
}
