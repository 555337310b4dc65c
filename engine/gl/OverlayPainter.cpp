#include "engine/gl/OverlayPainter.h"

#include "engine/core/JsonRead.h"

#include "engine/core/Log.h"
#include "engine/gl/TextureCache.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr int kMinBaked = 6, kMaxBaked = 128;  // pixels; larger text is scaled from the largest
constexpr size_t kMaxBakedSizes = 24;          // keeps the atlas small when sizes animate
constexpr int kStartSizes[] = {14, 18, 24, 32, 48};
// Glyphs are baked at twice the width below this size, for smooth placement between pixels; at
// this size and above that does not show, and those sizes would take most of the atlas.
constexpr int kOversampledBelow = 32;  // pixels

ImTextureID textureId(unsigned gl) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl)); }

// Moves the vertices added since `first` through the GUI transform.
void transformSince(ImDrawList& dl, int first, const GuiMatrix& m) {
    for (int i = first; i < dl.VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl.VtxBuffer[i];
        const Vec2 p = apply(m, Vec2(v.pos.x, v.pos.y));
        v.pos = ImVec2(p.x, p.y);
    }
}

bool isIdentity(const GuiMatrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0; }

// Draw-list callbacks: GL state between two of ImGui's draws (its renderer unbinds samplers
// before the first).
void bindSampler(const ImDrawList*, const ImDrawCmd* cmd) {
    glBindSampler(0, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd->UserCallbackData)));
}

}  // namespace

OverlayPainter::OverlayPainter(TextureCache& textures, Log& log) : textures_(textures), log_(log) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    try {
        const std::string font = readFileText(kFontFile, 32u << 20);
        fontFile_.assign(font.begin(), font.end());
    } catch (const JsonReadError& e) {
        log_.error(std::string("font ") + e.what() + "; text uses ImGui's built-in font");
    }
    // The back end makes its program with a font texture of its own (four bytes a texel), here
    // of the small built-in font; the atlas of the sizes asked for replaces it.
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    for (int s : kStartSizes) wanted_.insert(s);
    rebuildFonts();
    glGenSamplers(1, &plainSampler_);
    glSamplerParameteri(plainSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(plainSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(plainSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(plainSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

OverlayPainter::~OverlayPainter() {
    glDeleteSamplers(1, &plainSampler_);
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
}

void OverlayPainter::rebuildFonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    // As tall as the glyphs need: rounded up to a power of two, a dozen sizes leave near half of
    // a 1024x2048 atlas empty, and the driver keeps every byte of it.
    io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    fonts_.clear();
    for (int size : wanted_) {
        ImFontConfig config;
        config.OversampleH = size < kOversampledBelow ? 2 : 1;
        config.OversampleV = 1;
        ImFont* f = fontFile_.empty()
                        ? nullptr
                        : io.Fonts->AddFontFromMemoryTTF(fontFile_.data(), static_cast<int>(fontFile_.size()),
                                                         static_cast<float>(size), &config);
        // Handed over as the atlas's own, so that it does not copy the file for each size, and
        // taken back at once, so that it does not free it: the file stays ours.
        if (f) io.Fonts->ConfigData.back().FontDataOwnedByAtlas = false;
        if (!f) {
            config.SizePixels = static_cast<float>(size);
            f = io.Fonts->AddFontDefault(&config);
        }
        fonts_[size] = f;
    }
    io.Fonts->Build();
    fontTexture_.upload(*io.Fonts);
}

ImFont* OverlayPainter::font(float size) {
    const int want = std::clamp(static_cast<int>(std::lround(size)), kMinBaked, kMaxBaked);
    auto exact = fonts_.find(want);
    if (exact != fonts_.end()) return exact->second;
    if (wanted_.size() < kMaxBakedSizes) wanted_.insert(want);
    // Until it is baked: the smallest baked size above, else the largest below.
    auto it = fonts_.lower_bound(want);
    if (it == fonts_.end()) --it;
    return it->second;
}

void OverlayPainter::begin(int width, int height, float unscaledDt) {
    ImGui::SetCurrentContext(context_);
    width_ = width;
    height_ = height;
    if (wanted_.size() != fonts_.size()) rebuildFonts();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = unscaledDt > 0 ? unscaledDt : 1.0f / 60;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    plainBound_ = false;
}

void OverlayPainter::readTextureFor(ImDrawList& dl, unsigned texture, float width, float height) {
    auto it = textureSizes_.find(texture);
    if (it == textureSizes_.end()) {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        it = textureSizes_.emplace(texture, std::make_pair(static_cast<int>(w), static_cast<int>(h))).first;
    }
    // Up to half size a bilinear read of the full picture still takes in every texel.
    const bool plain = std::fabs(width) * 2 >= static_cast<float>(it->second.first) &&
                       std::fabs(height) * 2 >= static_cast<float>(it->second.second);
    if (plain == plainBound_) return;
    dl.AddCallback(bindSampler, reinterpret_cast<void*>(static_cast<intptr_t>(plain ? plainSampler_ : 0)));
    plainBound_ = plain;
}

void OverlayPainter::drawUi(const std::vector<UiDrawItem>& items) {
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    for (const UiDrawItem& item : items) {
        if (item.color.a <= 0) continue;
        const float top = static_cast<float>(height_) - (item.rect.y + item.rect.height);
        if (item.kind == UiDrawItem::Kind::Image) {
            drawImage(dl, item, top);
            continue;
        }
        if (item.text.empty()) continue;
        ImFont* f = font(item.fontSize);
        const float size = item.fontSize;
        const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0, item.text.c_str());
        float x = item.rect.x;
        if (item.alignment == 1) x += (item.rect.width - extent.x) * 0.5f;
        if (item.alignment == 2) x += item.rect.width - extent.x;
        const float y = top + (item.rect.height - extent.y) * 0.5f;
        dl.AddText(f, size, ImVec2(std::round(x), std::round(y)), item.color.packed(), item.text.c_str());
    }
}

void OverlayPainter::drawImage(ImDrawList& dl, const UiDrawItem& item, float top) {
    const unsigned tex = item.texture.empty() ? 0 : textures_.get(item.texture);
    if (!item.texture.empty() && !tex) return;  // missing file: already reported
    const float fill = std::clamp(item.fillAmount, 0.0f, 1.0f);
    if (item.fillMethod != 0 && fill <= 0) return;
    if (item.fillMethod == 3 && fill < 1) {
        drawRadial(dl, item, top, tex);
        return;
    }
    float x0 = item.rect.x, y0 = top, x1 = item.rect.x + item.rect.width, y1 = top + item.rect.height;
    ImVec2 uv0(0, 0), uv1(1, 1);
    if (item.fillMethod == 1) {  // from the left
        x1 = x0 + item.rect.width * fill;
        uv1.x = fill;
    } else if (item.fillMethod == 2) {  // from the bottom
        y0 = y1 - item.rect.height * fill;
        uv0.y = 1 - fill;
    }
    if (tex) {
        readTextureFor(dl, tex, item.rect.width, item.rect.height);
        dl.AddImage(textureId(tex), ImVec2(x0, y0), ImVec2(x1, y1), uv0, uv1, item.color.packed());
    } else
        dl.AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), item.color.packed());
}

// A pie from the top of the rect, clockwise, covering `fillAmount` of the turn.
void OverlayPainter::drawRadial(ImDrawList& dl, const UiDrawItem& item, float top, unsigned texture) {
    constexpr float kPi = std::numbers::pi_v<float>;
    const float hw = item.rect.width * 0.5f, hh = item.rect.height * 0.5f;
    if (hw <= 0 || hh <= 0) return;
    const ImVec2 centre(item.rect.x + hw, top + hh);
    const float sweep = 2 * kPi * std::clamp(item.fillAmount, 0.0f, 1.0f);
    // Angles clockwise from straight up; the rect's corners are included so its edges stay straight.
    std::vector<float> angles;
    for (float a = 0; a < sweep; a += kPi / 36) angles.push_back(a);
    const float corner = std::atan2(hw, hh);
    for (float c : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (c < sweep) angles.push_back(c);
    angles.push_back(sweep);
    std::sort(angles.begin(), angles.end());
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const ImU32 col = item.color.packed();
    auto vertexAt = [&](float a, ImVec2& pos, ImVec2& uv) {
        const float dx = std::sin(a), dy = -std::cos(a);  // screen y points down
        const float s = 1.0f / std::max(std::fabs(dx) / hw, std::fabs(dy) / hh);
        pos = ImVec2(centre.x + dx * s, centre.y + dy * s);
        uv = texture ? ImVec2(0.5f + dx * s / (2 * hw), 0.5f + dy * s / (2 * hh)) : white;
    };
    if (texture) {
        readTextureFor(dl, texture, item.rect.width, item.rect.height);
        dl.PushTextureID(textureId(texture));
    }
    const int n = static_cast<int>(angles.size());
    dl.PrimReserve((n - 1) * 3, n + 1);
    const ImDrawIdx base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
    dl.PrimWriteVtx(centre, texture ? ImVec2(0.5f, 0.5f) : white, col);
    for (float a : angles) {
        ImVec2 pos, uv;
        vertexAt(a, pos, uv);
        dl.PrimWriteVtx(pos, uv, col);
    }
    for (int i = 0; i + 1 < n; ++i) {
        dl.PrimWriteIdx(base);
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
    if (texture) dl.PopTextureID();
}

void OverlayPainter::drawGui(const std::vector<GuiCall>& calls) {
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    for (const GuiCall& call : calls) {
        if (call.color.a <= 0) continue;
        const bool turned = !isIdentity(call.transform);
        // A turned item's glyphs must not be clipped where they were before turning.
        if (turned) dl.PushClipRect(ImVec2(-1e5f, -1e5f), ImVec2(1e5f, 1e5f), false);
        const int first = dl.VtxBuffer.Size;
        const Rect& r = call.rect;
        if (call.kind == GuiCall::Kind::Label) {
            if (!call.text.empty()) {
                const float size = static_cast<float>(call.fontSize > 0 ? call.fontSize : 14);
                // One line from the rect's corner, running past a narrow rect rather than breaking a
                // word in two (the start screen's titles are wider than their rects).
                dl.AddText(font(size), size, ImVec2(r.x, r.y), call.color.packed(), call.text.c_str());
            }
        } else if (const unsigned tex = textures_.get(call.texture)) {
            // Its transform may scale it: the size as drawn.
            const float scaleX = std::hypot(call.transform.a, call.transform.c),
                        scaleY = std::hypot(call.transform.b, call.transform.d);
            readTextureFor(dl, tex, r.width * scaleX, r.height * scaleY);
            dl.AddImage(textureId(tex), ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), ImVec2(0, 0),
                        ImVec2(1, 1), call.color.packed());
        }
        if (turned) {
            transformSince(dl, first, call.transform);
            dl.PopClipRect();
        }
    }
}

void OverlayPainter::end(std::optional<std::array<int, 4>> clip) {
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    if (clip) {
        // In the draw lists' terms: from the top left. A command left with no area is skipped.
        const auto [x, y, w, h] = *clip;
        const ImVec4 keep(static_cast<float>(x), static_cast<float>(height_ - y - h), static_cast<float>(x + w),
                          static_cast<float>(height_ - y));
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
                ImVec4& r = cmd.ClipRect;
                r = ImVec4(std::max(r.x, keep.x), std::max(r.y, keep.y), std::min(r.z, keep.z), std::min(r.w, keep.w));
                r.z = std::max(r.z, r.x);
                r.w = std::max(r.w, r.y);
            }
    }
    ImGui_ImplOpenGL3_RenderDrawData(data);
}

}  // namespace engine
