#pragma once
// The GL texture of an ImGui font atlas, one byte a texel: the glyphs' coverage, read by the
// overlay's shader as white with that alpha. ImGui's own OpenGL back end uploads four bytes a
// texel (and keeps a four-byte copy while it does): 8 MB for the 1024 x 2048 atlas of the
// ride's text sizes, where this takes 2.
struct ImFontAtlas;

namespace engine {

class FontTexture {
public:
    FontTexture() = default;
    ~FontTexture();
    FontTexture(const FontTexture&) = delete;
    FontTexture& operator=(const FontTexture&) = delete;

    // Uploads the built atlas in place of the last one, names it the atlas's texture and frees
    // the atlas's pixels, which are not needed once uploaded.
    void upload(ImFontAtlas& atlas);
    unsigned id() const { return id_; }

private:
    unsigned id_ = 0;
};

}  // namespace engine
