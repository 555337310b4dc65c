/*
 * Turns picture files into GL textures and keeps them by name until the cache is destroyed. get()
 * answers from its map or else reads, decodes, builds the mip chain and uploads, and it remembers
 * a failure as 0 so that the file is not tried again. Clamped and repeated textures have separate
 * maps, because wrapping belongs to the GL texture and only repeated ones are shrunk; a name used
 * both ways is loaded twice. Construction, loading and destruction all need a current GL context.
 */
#include "engine/gl/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureScale.h"

#include <epoxy/gl.h>
#include <stb_image.h>

namespace engine {

namespace {

// Uploads `levels` (largest first) as one texture; a single level is drawn without mip-maps.
GLuint upload(const std::vector<RgbaImage>& levels, GLint wrap = GL_CLAMP_TO_EDGE,
              GLint mipFilter = GL_LINEAR_MIPMAP_LINEAR) {
    GLuint id = 0;
    glGenTextures(1, &id);
    // Replaces whatever the active texture unit had bound and stays bound, so a first get()
    // between binding and drawing disturbs that unit.
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t level = 0; level < levels.size(); ++level) {
        const RgbaImage& l = levels[level];
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, l.width, l.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, l.pixels.data());
    }
    // GL otherwise expects levels down to 1x1 and treats a shorter mip-mapped chain as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels.size() > 1 ? mipFilter : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
}

}  // namespace

TextureCache::TextureCache(std::filesystem::path assetDir, Log& log, int maxSize, bool blendMipLevels)
    : assetDir_(std::move(assetDir)), log_(log), maxSize_(maxSize), blendMipLevels_(blendMipLevels) {
    white_ = upload({RgbaImage{1, 1, {255, 255, 255, 255}}});
}

TextureCache::~TextureCache() {
    // Failed loads are stored as 0 and own nothing.
    for (auto* map : {&textures_, &repeated_})
        for (auto& [name, id] : *map)
            if (id) glDeleteTextures(1, &id);
    glDeleteTextures(1, &white_);
}

unsigned TextureCache::get(const std::string& name, Wrap wrap) {
    if (name.empty()) return 0;
    auto& map = wrap == Wrap::Repeat ? repeated_ : textures_;
    auto it = map.find(name);
    // May be the 0 of an earlier failure, returned without a second log entry.
    if (it != map.end()) return it->second;
    const std::filesystem::path file = texturePath(assetDir_, name);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = nullptr;
    std::string why;
    try {
        // Within the size limits before anything is decoded.
        const TextureFile t = readTextureFile(file);
        // The final 4 asks for RGBA whatever the file holds, which is why the copy below counts
        // four bytes a pixel; `channels` only receives the file's own number.
        pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(t.bytes.data()),
                                       static_cast<int>(t.bytes.size()), &w, &h, &channels, 4);
        if (!pixels) why = stbi_failure_reason();
    } catch (const std::runtime_error& e) {
        why = e.what();
    }
    GLuint id = 0;
    if (pixels) {
        // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than an int holds.
        // The pixels are copied, so stb's buffer can be freed at once.
        RgbaImage image{w, h,
                        std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
        stbi_image_free(pixels);
        // Only surfaces are shrunk: the 2D layers' pictures are drawn about texel for pixel.
        const bool surface = wrap == Wrap::Repeat;
        if (surface) shrinkToFit(image, maxSize_);
        id = upload(mipChain(std::move(image)), surface ? GL_REPEAT : GL_CLAMP_TO_EDGE,
                    surface && !blendMipLevels_ ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    } else {
        log_.error("texture \"" + name + "\": cannot load " + file.string() + ": " + why);
    }
    // Reached after a failure too, with id still 0.
    map.emplace(name, id);
    return id;
}

}  // namespace engine
