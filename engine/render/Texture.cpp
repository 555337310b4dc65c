/*
 * Resolves texture names to files under the asset folder and reads their pixel size. The plain
 * loader and the scene codec share both steps and differ in how they report a failure.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>

namespace engine {

std::filesystem::path texturePath(const std::filesystem::path& assetDir, std::string_view name) {
    return assetDir / "Textures" / (std::string(name) + ".png");
}

std::optional<TextureSize> readTextureSize(const std::filesystem::path& file) {
    int w = 0, h = 0, channels = 0;
    // Reads the size without decoding any pixels, so naming a large texture in a scene stays
    // cheap.
    if (!stbi_info(file.string().c_str(), &w, &h, &channels)) return std::nullopt;
    return TextureSize{w, h};
}

TextureRef loadTextureRef(const std::filesystem::path& assetDir, std::string_view name) {
    // The empty reference tests false, so callers can tell that no texture was asked for.
    if (name.empty()) return {};
    const std::filesystem::path file = texturePath(assetDir, name);
    const auto size = readTextureSize(file);
    if (!size) throw SceneError(file.string() + ": texture \"" + std::string(name) + "\" is missing or not a PNG image");
    return TextureRef{std::string(name), size->width, size->height};
}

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
    const auto size = readTextureSize(file);
    // size is dereferenced right after this, so the code relies on ctx.fail not returning.
    if (!size) ctx.fail("the name of a texture in Textures/ (" + file.string() + " is missing or not a PNG)", j);
    v = TextureRef{name, size->width, size->height};
}

} // namespace engine
