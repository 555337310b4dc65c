#include "engine/gl/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>

namespace engine {

namespace {

GLuint upload(const unsigned char* rgba, int w, int h, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

} // namespace

TextureCache::TextureCache(std::filesystem::path assetDir, Log& log) : assetDir_(std::move(assetDir)), log_(log) {
    const unsigned char px[4] = {255, 255, 255, 255};
    white_ = upload(px, 1, 1, false);
}

TextureCache::~TextureCache() {
    for (auto& [name, id] : textures_)
        if (id) glDeleteTextures(1, &id);
    glDeleteTextures(1, &white_);
}

unsigned TextureCache::get(const std::string& name) {
    if (name.empty()) return 0;
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    const std::filesystem::path file = texturePath(assetDir_, name);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    GLuint id = 0;
    if (pixels) {
        id = upload(pixels, w, h, true);
        stbi_image_free(pixels);
    } else {
        log_.error("texture \"" + name + "\": cannot load " + file.string() + ": " + stbi_failure_reason());
    }
    textures_.emplace(name, id);
    return id;
}

} // namespace engine
