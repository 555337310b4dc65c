#pragma once
// GL textures by asset name, loaded from <assetDir>/Textures/<name>.png on first use. A texture
// that cannot be loaded is reported once in the log and reads as 0 (drawn untextured). Surface
// textures of meshes repeat across their faces; the 2D layers' pictures stop at their edges.
// Every texture is mip-mapped; surface textures are halved on upload down to the profile's
// largest size.
#include <filesystem>
#include <string>
#include <unordered_map>

namespace engine {

class Log;

class TextureCache {
public:
    enum class Wrap { Clamp, Repeat };

    // `maxSize`: texels a side kept at most of surface textures (0: as the file has it);
    // `blendMipLevels`: trilinear filtering of them, else the nearest mip level.
    TextureCache(std::filesystem::path assetDir, Log& log, int maxSize = 0, bool blendMipLevels = true);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture name, or 0.
    unsigned get(const std::string& name, Wrap wrap = Wrap::Clamp);
    // A 1x1 white texture, bound where a shader expects one and the material has none.
    unsigned white() const { return white_; }

private:
    std::filesystem::path assetDir_;
    Log& log_;
    int maxSize_ = 0;
    bool blendMipLevels_ = true;
    std::unordered_map<std::string, unsigned> textures_;  // clamped
    std::unordered_map<std::string, unsigned> repeated_;
    unsigned white_ = 0;
};

}  // namespace engine
