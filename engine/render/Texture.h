#pragma once
// Texture references by name. A texture is <assetDir>/Textures/<name>.png; its size is read from
// the file header when a scene names it, so headless runs (no GL) know it too. Pixels are loaded
// and uploaded only by the renderer, on first use.
#include "engine/core/Registry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct TextureRef {
    std::string name;  // empty: no texture
    int width = 0;     // pixels
    int height = 0;

    explicit operator bool() const { return !name.empty(); }
    bool operator==(const TextureRef&) const = default;
};

struct TextureSize {
    int width = 0;
    int height = 0;
};

// The largest texture side read: the shipped ones are 512; 16384 square would take 1 GB decoded.
constexpr int kMaxTextureSize = 4096;
constexpr size_t kMaxTextureFileBytes = 32u << 20;

// A texture file's bytes and its size from the PNG header, read within the limits above.
struct TextureFile {
    std::string bytes;
    TextureSize size;
};
// Throws std::runtime_error saying what is wrong (without the file's name): missing, not a
// regular file, too large, not an image, larger than kMaxTextureSize a side.
TextureFile readTextureFile(const std::filesystem::path& file);

std::filesystem::path texturePath(const std::filesystem::path& assetDir, std::string_view name);
// The size from the PNG header; nullopt when the file cannot be read as above.
std::optional<TextureSize> readTextureSize(const std::filesystem::path& file);
// A reference with its size filled in; throws SceneError naming the file when it cannot be read.
TextureRef loadTextureRef(const std::filesystem::path& assetDir, std::string_view name);

// In scene files a texture is its name ("dashboard") or null / "" for none. A name whose file is
// missing refuses the scene.
template <>
struct FieldCodec<TextureRef> {
    static void load(const Json& j, TextureRef& v, LoadContext& ctx);
    static Json save(const TextureRef& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
    static void copy(const TextureRef& s, TextureRef& d, const CloneMap&) { d = s; }
};

}  // namespace engine
