#pragma once
// The engine sound of a bike: a start sound, then two looping layers (idle and high
// revolutions) that cross-fade with the engine revolutions, a gear-change click on every shift
// and one shared skid sound for a sliding rear wheel or a hard front brake. It only reads the
// bike controller beside it.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Registry.h"
#include "kestrelrig/Scripts/BikeController.h"

class BikeAudio : public engine::Component {
    WHEELIE_COMPONENT(BikeAudio)
public:
    engine::Ref<BikeController> linkToBike;         // the controller on the same object, at start
    int lastGear = 0;                               // gear seen in the previous frame
    engine::Ref<engine::AudioSource> highRPMAudio;  // added at start: the high-revolution layer
    engine::Ref<engine::AudioSource> skidSound;     // added at start
    engine::AudioClipRef engineStartSound;
    engine::AudioClipRef gearingSound;
    engine::AudioClipRef IdleRPM;
    engine::AudioClipRef highRPM;
    engine::AudioClipRef skid;
    bool isSkidingFront = false;  // the skid sound was started by the front brake
    bool isSkidingRear = false;   // the skid sound was started by a rear slide
    // The bike's own source (the first on the object): idle layer, start and gear one-shots.
    engine::Ref<engine::AudioSource> engineSource;

    // Sideways grip below this counts as a rear slide; speeds at or below kMinSkidSpeed never skid.
    static constexpr float kSlideStiffness = 0.5f;
    static constexpr float kMinSkidSpeed = 1.0f;  // km/h

    void onStart() override;
    void onUpdate() override;
    // Waits one second of game time, then starts both engine layers from the beginning.
    engine::Routine playEngineWorkSound();

    static void reflect(engine::TypeBuilder<BikeAudio>& t);

private:
    void restartSkid(bool& flag);
    void stopSkid(bool& flag);
};
