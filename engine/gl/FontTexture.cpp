/*
 * Turns an ImGui atlas's glyph coverage into a GL texture that replaces the previous one; upload()
 * and the destructor both need the GL context current.
 */
#include "engine/gl/FontTexture.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdint>

namespace engine {

FontTexture::~FontTexture() {
    if (id_) glDeleteTextures(1, &id_);
}

void FontTexture::upload(ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    if (id_) glDeleteTextures(1, &id_);
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    // As ImGui's back end sets it up, wrapping left at GL's default.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only red is stored, so a texel of 128 reads as (1, 1, 1, about 0.5).
    const GLint white[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white);
    // Rows come without padding; GL's default alignment of 4 would misread widths not divisible by
    // four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id_)));
    atlas.ClearTexData();
}

}  // namespace engine
