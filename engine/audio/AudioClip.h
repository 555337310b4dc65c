#pragma once
// A sound held in memory: interleaved 16-bit PCM, mono or stereo, read from a WAV file or made
// in code. Scene files name clips ("engine_idle" reads <assetDir>/Audio/engine_idle.wav).
#include "engine/core/Registry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A clip that cannot be read or written; the message names the file and what was wrong.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioClip {
public:
    AudioClip() = default;
    // `samples` interleaved by channel; throws std::invalid_argument unless there are 1 or 2
    // channels, a positive rate and whole frames.
    AudioClip(std::vector<int16_t> samples, int channels, int sampleRate);

    // Integer PCM, 8- or 16-bit, mono or stereo; anything else throws AudioError naming `file`.
    static AudioClip loadWav(const std::filesystem::path& file);
    // The same for bytes already in memory; `label` names them in messages.
    static AudioClip parseWav(std::span<const uint8_t> bytes, const std::string& label);
    // A 16-bit PCM WAV file; throws AudioError when it cannot be written.
    void saveWav(const std::filesystem::path& file) const;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }  // Hz
    size_t frames() const { return channels_ > 0 ? samples_.size() / static_cast<size_t>(channels_) : 0; }
    float length() const {
        return sampleRate_ > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate_) : 0.0f;
    }  // s
    const std::vector<int16_t>& samples() const { return samples_; }

private:
    std::vector<int16_t> samples_;
    int channels_ = 1;
    int sampleRate_ = 22050;
};

// A clip as a field: the clip and the asset name it was loaded by ("" and no clip when unset).
struct AudioClipRef {
    std::shared_ptr<const AudioClip> clip;
    std::string name;

    explicit operator bool() const { return clip != nullptr; }
    const AudioClip* operator->() const { return clip.get(); }
};

// In scene files a clip is its asset name, or null. Loading goes through the runtime's audio
// system, which reads each file once; a missing or unreadable file refuses the scene.
template <>
struct FieldCodec<AudioClipRef> {
    static void load(const Json& j, AudioClipRef& v, LoadContext& ctx);
    static Json save(const AudioClipRef& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
    static void copy(const AudioClipRef& s, AudioClipRef& d, const CloneMap&) { d = s; }
};

}  // namespace engine
