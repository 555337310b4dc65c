#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr float kMaxPitch = 10.0f;

float effectivePitch(float pitch) { return std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 1.0f; }

struct Ear {
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
};

// While it lives, the process's stderr goes nowhere. Opening a device prints the sound
// libraries' own complaints on a machine without sound (a dozen lines naming missing cards);
// the game says it once, in its log, instead.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// OpenAL's last resort when no backend finds a device: it opens, mixes on a thread of its own
// and is never heard. Kept only when someone picked OpenAL's drivers by hand (tests do, to run
// the device path on any machine).
bool isUnwantedStandIn(ALCdevice* device) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (drivers && *drivers) return false;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    return name && std::strcmp(name, "No Output") == 0;
}

}  // namespace

// The OpenAL side: one context, a pool of sources and one buffer per clip in use.
struct AudioSystem::Device {
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint id = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> sources;  // grown on demand up to kMaxDeviceSources
    std::vector<bool> used;
    std::unordered_map<const AudioClip*, Buffer> buffers;

    ~Device() {
        use();
        if (!sources.empty()) {
            alSourceStopv(static_cast<ALsizei>(sources.size()), sources.data());
            for (ALuint s : sources) alSourcei(s, AL_BUFFER, 0);
            alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        }
        for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.id);
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }

    // Several runtimes may share a process (tests): make ours current before any call.
    void use() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    int acquire() {
        for (size_t i = 0; i < sources.size(); ++i)
            if (!used[i]) {
                used[i] = true;
                return static_cast<int>(i);
            }
        if (static_cast<int>(sources.size()) >= kMaxDeviceSources) return -1;
        alGetError();
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) return -1;  // the device has no more voices
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);  // positions are given in the ear's frame
        sources.push_back(id);
        used.push_back(true);
        return static_cast<int>(sources.size() - 1);
    }

    void free(int& slot) {
        if (slot < 0) return;
        const ALuint id = sources[static_cast<size_t>(slot)];
        alSourceStop(id);
        alSourcei(id, AL_BUFFER, 0);
        used[static_cast<size_t>(slot)] = false;
        slot = -1;
    }

    ALuint buffer(const std::shared_ptr<const AudioClip>& clip) {
        Buffer& b = buffers[clip.get()];
        if (b.id != 0 && b.clip.lock() == clip) return b.id;
        if (b.id != 0) alDeleteBuffers(1, &b.id);  // a freed clip's address was reused
        alGetError();
        alGenBuffers(1, &b.id);
        if (alGetError() != AL_NO_ERROR) {
            b.id = 0;
            return 0;
        }
        const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(b.id, format, clip->samples().data(), static_cast<ALsizei>(clip->samples().size() * 2),
                     clip->sampleRate());
        b.clip = clip;
        return b.id;
    }

    // Buffers of clips nobody holds any more; no voice can be playing them.
    void dropUnusedBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                if (it->second.id != 0) alDeleteBuffers(1, &it->second.id);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    void sync(AudioSource::Voice& v, const AudioSource& s, bool loop, const Ear& ear, bool run) {
        if (!v.playing) {
            free(v.slot);
            return;
        }
        if (v.slot < 0) {
            v.slot = acquire();
            if (v.slot < 0) return;  // pool used up: tracked, not heard
            v.restart = true;
        }
        const ALuint id = sources[static_cast<size_t>(v.slot)];
        if (v.restart) {
            v.restart = false;
            alSourceStop(id);
            alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer(v.clip)));
            alSourceRewind(id);
            if (v.time > 0.0f) alSourcef(id, AL_SEC_OFFSET, v.time);
        }
        alSourcef(id, AL_GAIN, s.volume() * v.volumeScale);
        alSourcef(id, AL_PITCH, std::max(effectivePitch(s.pitch), 1e-3f));
        alSourcei(id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(id, AL_REFERENCE_DISTANCE, s.minDistance);
        alSourcef(id, AL_MAX_DISTANCE, std::max(s.maxDistance, s.minDistance));
        // Pulling the source towards the ear by (1 - spatialBlend) fades both panning and distance
        // attenuation out: at 0 it sits at the ear and is heard as a plain 2D sound.
        const Vec3 rel = glm::inverse(ear.rotation) * (s.transform().position() - ear.position) * s.spatialBlend();
        alSource3f(id, AL_POSITION, rel.x, rel.y, -rel.z);  // OpenAL looks down -z
        ALint state = AL_INITIAL;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        if (run && (state == AL_INITIAL || state == AL_PAUSED))
            alSourcePlay(id);
        else if (!run && state == AL_PLAYING)
            alSourcePause(id);
    }
};

AudioSystem::AudioSystem(Runtime& runtime) : runtime_(runtime) {
    if (runtime_.settings().headless) return;
    auto device = std::make_unique<Device>();
    {
        const QuietStderr quiet;
        device->device = alcOpenDevice(nullptr);
        if (device->device && isUnwantedStandIn(device->device)) {
            alcCloseDevice(device->device);
            device->device = nullptr;
        }
        if (device->device) device->context = alcCreateContext(device->device, nullptr);
    }
    if (!device->context || !alcMakeContextCurrent(device->context)) {
        runtime_.log().info("audio: no output device; sounds are tracked but not heard");
        return;  // ~Device closes whatever was opened
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    device_ = std::move(device);
}

AudioSystem::~AudioSystem() = default;

float AudioSystem::outputGain() const {
    if (paused_ || held_) return 0.0f;
    for (const AudioListener* l : runtime_.componentsOfType<AudioListener>())
        if (l->isActiveAndEnabled()) return 1.0f;
    return 0.0f;
}

int AudioSystem::deviceSourcesInUse() const {
    return device_ ? static_cast<int>(std::count(device_->used.begin(), device_->used.end(), true)) : 0;
}

void AudioSystem::update(float dt) {
    Ear ear;
    bool heard = false;
    runtime_.forEachComponentOfType<AudioListener>([&](const AudioListener& l) {
        if (heard || !l.isActiveAndEnabled()) return;
        ear = {l.transform().position(), l.transform().rotation()};
        heard = true;
    });
    if (device_) device_->use();

    // Advances one sound by the frame; a non-looping one stops at its end.
    auto advance = [&](AudioSource::Voice& v, float pitch, bool loop) {
        if (!v.playing) return;
        if (v.justStarted) {
            v.justStarted = false;  // it starts at this update, from time 0
            return;
        }
        if (!paused_ && !held_ && !v.held) v.time += dt * effectivePitch(pitch);
        const float length = v.clip ? v.clip->length() : 0.0f;
        if (v.time < length) return;
        if (loop && length > 0.0f) {
            v.time = std::fmod(v.time, length);
        } else {
            v.playing = false;
            v.time = 0.0f;
        }
    };

    runtime_.forEachComponentOfType<AudioSource>([&](AudioSource& source) {
        AudioSource* s = &source;
        if (!s->isActiveAndEnabled()) return;  // already silenced by onDisable
        advance(s->main_, s->pitch, s->loop);
        if (device_) device_->sync(s->main_, *s, s->loop, ear, !paused_ && !held_ && !s->main_.held);
        for (AudioSource::Voice& v : s->oneShots_) {
            advance(v, s->pitch, false);
            if (device_) device_->sync(v, *s, false, ear, !paused_ && !held_);
        }
        std::erase_if(s->oneShots_, [](const AudioSource::Voice& v) { return !v.playing; });
    });

    if (device_) {
        alListenerf(AL_GAIN, outputGain());
        device_->dropUnusedBuffers();
    }
}

void AudioSystem::release(AudioSource& source) {
    if (device_) {
        device_->use();
        device_->free(source.main_.slot);
        for (AudioSource::Voice& v : source.oneShots_) device_->free(v.slot);
    }
    source.main_.playing = false;
    source.main_.held = false;
    source.main_.time = 0.0f;
    source.oneShots_.clear();
}

AudioClipRef AudioSystem::loadClip(const std::string& name, const std::filesystem::path& assetDir) {
    const std::filesystem::path file = (assetDir / "Audio" / (name + ".wav")).lexically_normal();
    auto& cached = clips_[file.string()];
    if (!cached) {
        try {
            cached = std::make_shared<const AudioClip>(AudioClip::loadWav(file));
        } catch (...) {
            clips_.erase(file.string());
            throw;
        }
    }
    return {cached, name};
}

AudioClipRef AudioSystem::loadClip(const std::string& name) { return loadClip(name, runtime_.settings().assetDir); }

std::vector<SourceState> AudioSystem::report() const {
    std::vector<SourceState> out;
    for (const AudioSource* s : runtime_.componentsOfType<AudioSource>()) {
        SourceState main;
        main.object = s->object().name;
        main.clip = s->main_.playing ? s->main_.clipName : s->clip.name;
        main.playing = s->isPlaying();
        main.volume = s->volume();
        main.pitch = s->pitch;
        main.loop = s->loop;
        main.time = s->main_.time;
        out.push_back(main);
        for (const AudioSource::Voice& v : s->oneShots_) {
            SourceState shot = main;
            shot.clip = v.clipName;
            shot.playing = v.playing;
            shot.volume = s->volume() * v.volumeScale;
            shot.loop = false;
            shot.oneShot = true;
            shot.time = v.time;
            out.push_back(shot);
        }
    }
    return out;
}

Json AudioSystem::reportJson() const {
    Json out = Json::array();
    for (const SourceState& s : report())
        out.push_back({{"object", s.object},
                       {"clip", s.clip},
                       {"playing", s.playing},
                       {"volume", s.volume},
                       {"pitch", s.pitch},
                       {"loop", s.loop}});
    return out;
}

void AudioSystem::endOfFrame(Runtime& rt) { update(rt.time().unscaledDeltaTime); }

}  // namespace engine
