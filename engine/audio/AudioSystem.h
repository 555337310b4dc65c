#pragma once
// Audio output over OpenAL. A windowed run opens the default device; headless runs (and
// machines without a device) keep exactly the same state, advanced once a frame, so tests and
// reports read what would be heard. Each playing sound takes one device source from a small
// pool; when the pool is used up further sounds keep their state but are not heard.
#include "engine/audio/AudioClip.h"
#include "engine/core/Json.h"
#include "engine/core/System.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Runtime;
class AudioSource;

// One sound of one source, for reports: the main clip, or a one-shot (listed separately).
struct SourceState {
    std::string object;
    std::string clip;
    bool playing = false;
    float volume = 0.0f;  // 0..1, the one-shot's scale included
    float pitch = 1.0f;
    bool loop = false;
    bool oneShot = false;
    float time = 0.0f;  // s into the clip
};

class AudioSystem : public System {
public:
    // Sources follow their objects once a frame, in unscaled time.
    void endOfFrame(Runtime& rt) override;
    static constexpr int kMaxDeviceSources = 32;

    explicit AudioSystem(Runtime& runtime);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The global pause silences every source and holds its position.
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    // A hold (an advertisement is up) silences like the pause, whatever the game sets meanwhile.
    bool held() const { return held_; }
    void setHeld(bool held) { held_ = held; }
    // Once per frame, at its end, with the unscaled frame time (s).
    void update(float dt);

    bool hasDevice() const { return device_ != nullptr; }
    // 0 while paused or without an active, enabled listener, else 1.
    float outputGain() const;
    // Device sources playing or held right now (0 without a device).
    int deviceSourcesInUse() const;

    // <assetDir>/Audio/<name>.wav, read once per file; throws AudioError naming the file.
    AudioClipRef loadClip(const std::string& name, const std::filesystem::path& assetDir);
    AudioClipRef loadClip(const std::string& name);

    // Every audio source of the runtime in hook order, each running one-shot after its source.
    std::vector<SourceState> report() const;
    // The same as the run report's "audio" array: [{object, clip, playing, volume, pitch, loop}].
    Json reportJson() const;

    // Ends every sound of a source at once (it is being disabled or destroyed).
    void release(AudioSource& source);

private:
    struct Device;

    Runtime& runtime_;
    bool paused_ = false;
    bool held_ = false;
    std::unique_ptr<Device> device_;
    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;  // by file path
};

}  // namespace engine
