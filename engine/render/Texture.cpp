/*
 * Finds a texture's PNG by name and checks it before a scene refers to it. The loaders all go
 * through readTextureFile, which reports a failure as a runtime_error with a short reason. Each
 * caller then turns that into its own answer: no size, a SceneError naming the file, or a load
 * failure at the JSON value. A TextureRef keeps just the name and size; the bytes are dropped.
 */
#include "engine/render/Texture.h"

#include "engine/core/JsonRead.h"

#include <stb_image.h>

#include <cstdint>

namespace engine {

std::filesystem::path texturePath(const std::filesystem::path& assetDir, std::string_view name) {
    return assetDir / "Textures" / (std::string(name) + ".png");
}

TextureFile readTextureFile(const std::filesystem::path& file) {
    TextureFile t;
    try {
        t.bytes = readFileText(file, kMaxTextureFileBytes);
    } catch (const JsonReadError& e) {
        // An unreadable file that does not exist is reported simply as missing; other failures,
        // such as one that exists but cannot be opened, keep the reader's own reason.
        const bool missing = e.kind == JsonReadError::Kind::Unreadable && !std::filesystem::exists(file);
        throw std::runtime_error(missing ? "missing" : e.reason);
    }
    int channels = 0;
    // The size check comes first because stb takes the length as an int. The info call reads the
    // dimensions without decoding the pixels, so damaged pixel data can go unnoticed here.
    if (t.bytes.size() > static_cast<size_t>(INT32_MAX) ||
        !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(t.bytes.data()), static_cast<int>(t.bytes.size()),
                               &t.size.width, &t.size.height, &channels))
        throw std::runtime_error("not a PNG image");
    // Either side alone can fail the picture; a side of exactly kMaxTextureSize passes.
    if (t.size.width > kMaxTextureSize || t.size.height > kMaxTextureSize)
        throw std::runtime_error(std::to_string(t.size.width) + "x" + std::to_string(t.size.height) +
                                 " pixels, larger than " + std::to_string(kMaxTextureSize) + " a side");
    return t;
}

// For callers that need no reason: missing, unreadable and oversized files all give nullopt.
std::optional<TextureSize> readTextureSize(const std::filesystem::path& file) {
    try {
        return readTextureFile(file).size;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

TextureRef loadTextureRef(const std::filesystem::path& assetDir, std::string_view name) {
    // An empty name means no texture, so the disk is not touched.
    if (name.empty()) return {};
    const std::filesystem::path file = texturePath(assetDir, name);
    try {
        const TextureSize size = readTextureFile(file).size;
        return TextureRef{std::string(name), size.width, size.height};
    } catch (const std::runtime_error& e) {
        throw SceneError(file.string() + ": texture \"" + std::string(name) + "\": " + e.what());
    }
}

// Null and "" both reset the reference to no texture, clearing whatever `v` held before. The size
// is taken from the file at load time, not from the JSON.
void FieldCodec<TextureRef>::load(const Json& j, TextureRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) ctx.fail("a texture name (a PNG in Textures/) or null", j);
    const std::string name = j.get<std::string>();
    if (name.empty()) {
        v = {};
        return;
    }
    const std::filesystem::path file = texturePath(ctx.assetDir(), name);
    TextureSize size;
    try {
        size = readTextureFile(file).size;
    } catch (const std::runtime_error& e) {
        ctx.fail("the name of a texture in Textures/ (" + file.string() + ": " + e.what() + ")", j);
    }
    // Assigned last, once the file has passed its checks.
    v = TextureRef{name, size.width, size.height};
}

}  // namespace engine
