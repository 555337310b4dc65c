#pragma once
// Plays clips at its object's position. The main clip is started with play() and can loop;
// playOneShot() layers extra non-looping sounds on the same source without touching the main
// clip. stop() ends only the main clip: one-shots already running finish by themselves, unless
// stopOneShots() ends them too.
// Disabling the component or deactivating its object ends everything, one-shots included, and
// a disabled source ignores play() and playOneShot(). Calls take effect at the end of the frame,
// when the audio system updates: a clip started this frame begins there at time 0.
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <vector>

namespace engine {

class AudioSystem;

class AudioSource : public Component {
    WHEELIE_COMPONENT(AudioSource)
public:
    AudioClipRef clip;
    float pitch = 1.0f;  // playback rate; 2 plays an octave up in half the time (used range 0..10)
    bool loop = false;
    bool playOnAwake = true;     // starts the clip whenever the component is enabled
    float minDistance = 1.0f;    // m, full volume inside
    float maxDistance = 500.0f;  // m, no further attenuation beyond

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    float spatialBlend() const { return spatialBlend_; }
    void setSpatialBlend(float b);  // 0 = heard as 2D at the ear, 1 = fully placed in 3D; clamped

    // The main clip from its start (again from the start when already playing).
    void play();
    void stop();
    // Holds the main clip where it is (isPlaying reads false meanwhile); unPause() carries on.
    void pause();
    void unPause();
    // Another sound over whatever plays; volumeScale (0..1) multiplies the source volume.
    void playOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
    // Ends every running one-shot now; the main clip is left alone.
    void stopOneShots();

    // The main clip: playing (a global pause does not change it) and its position in the clip (s).
    bool isPlaying() const { return main_.playing && !main_.held; }
    float time() const { return main_.time; }
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    void Play() { play(); }
    void Stop() { stop(); }
    void Pause() { pause(); }
    void UnPause() { unPause(); }

    std::string validate() const override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void reflect(TypeBuilder<AudioSource>& t);

private:
    friend class AudioSystem;

    // One sound being played: the main clip or a one-shot.
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        std::string clipName;
        float time = 0.0f;  // s into the clip
        float volumeScale = 1.0f;
        bool playing = false;
        bool held = false;        // pause() on the main clip
        bool justStarted = true;  // not advanced in the update of the frame it started in
        bool restart = true;      // (re)start on the device at the next update
        int slot = -1;            // device source in use, -1 when none
    };

    float volume_ = 1.0f;
    float spatialBlend_ = 0.0f;
    Voice main_;
    std::vector<Voice> oneShots_;
};

}  // namespace engine
