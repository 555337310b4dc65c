#pragma once
// GL textures by asset name, loaded from <assetDir>/Textures/<name>.png on first use. A texture
// that cannot be loaded is reported once in the log and reads as 0 (drawn untextured).
#include <filesystem>
#include <string>
#include <unordered_map>

namespace engine {

class Log;

class TextureCache {
public:
    TextureCache(std::filesystem::path assetDir, Log& log);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture name, or 0.
    unsigned get(const std::string& name);
    // A 1x1 white texture, bound where a shader expects one and the material has none.
    unsigned white() const { return white_; }

private:
    std::filesystem::path assetDir_;
    Log& log_;
    std::unordered_map<std::string, unsigned> textures_;
    unsigned white_ = 0;
};

} // namespace engine
