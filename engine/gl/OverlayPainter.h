#pragma once
// Draws the 2D layers over the 3D scene with ImGui draw lists: the retained UI's draw list, then
// the GUI pass records. Text uses DejaVu Sans baked at each size asked for (a size seen for the
// first time is drawn scaled from the nearest baked one for a frame, then baked).
// Pictures drawn at least half their size are read from their full-size level only (bilinear):
// there the smaller mip levels add nothing, and on a software rasteriser a mip-mapped read of the
// large, faint touch controls and panels costs several times a plain one.
#include "engine/gl/FontTexture.h"
#include "engine/gui/Gui.h"
#include "engine/ui/UiDrawItem.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ImFont;
struct ImDrawList;
struct ImGuiContext;

namespace engine {

class Log;
class TextureCache;

class OverlayPainter {
public:
    static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Needs a current GL 3.3 context.
    OverlayPainter(TextureCache& textures, Log& log);
    ~OverlayPainter();
    OverlayPainter(const OverlayPainter&) = delete;
    OverlayPainter& operator=(const OverlayPainter&) = delete;

    void begin(int width, int height, float unscaledDt);
    // Items with rects in pixels from the bottom left.
    void drawUi(const std::vector<UiDrawItem>& items);
    // Records with rects in pixels from the top left, each under its own transform.
    void drawGui(const std::vector<GuiCall>& calls);
    // Draws everything into the bound framebuffer; with `clip` (x, y, width, height in pixels
    // from the bottom left) only there.
    void end(std::optional<std::array<int, 4>> clip = std::nullopt);
    // False when text of this frame waits for its size to be baked (at the next begin()).
    bool fontsBaked() const { return wanted_.size() == fonts_.size(); }

private:
    ImFont* font(float size);
    void rebuildFonts();
    void drawImage(ImDrawList& dl, const UiDrawItem& item, float top);
    void drawRadial(ImDrawList& dl, const UiDrawItem& item, float top, unsigned texture);
    // Before a picture of `texture` drawn `width` x `height` pixels: switches between the plain
    // read and the texture's own mip-mapped one as it needs.
    void readTextureFor(ImDrawList& dl, unsigned texture, float width, float height);

    TextureCache& textures_;
    Log& log_;
    ImGuiContext* context_ = nullptr;
    int width_ = 0, height_ = 0;
    std::map<int, ImFont*> fonts_;  // baked sizes, pixels
    std::set<int> wanted_;
    std::vector<char> fontFile_;  // read once: every size is baked from this copy
    FontTexture fontTexture_;
    unsigned plainSampler_ = 0;                             // bilinear from the full-size level
    bool plainBound_ = false;                               // as the draw list being recorded leaves it
    std::map<unsigned, std::pair<int, int>> textureSizes_;  // texels, by GL texture
};

}  // namespace engine
