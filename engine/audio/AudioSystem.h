#pragma once
// Audio output. Without a device the same state is kept so tests can read it.
namespace engine {

class Runtime;

class AudioSystem {
public:
    explicit AudioSystem(Runtime& runtime);
    ~AudioSystem();
    // The global pause silences every source.
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    // Once per frame, at its end, with the unscaled frame time (s).
    void update(float dt);

private:
    Runtime& runtime_;
    bool paused_ = false;
};

} // namespace engine
