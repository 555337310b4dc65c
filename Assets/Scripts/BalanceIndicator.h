#pragma once
// The balance indicator, shown while the wheelie key is held or the front wheel is up: a bar from
// level (left) to the selected bike's loop-over angle (right) with the band the rider should keep
// the nose in, a needle at the bike's nose-up pitch, and which way to lean. Key 2 keeps lifting
// the nose; a tap of F (lean forward) lowers it a little. Above the band the nose is heading for
// a loop: tap F; below it the nose is coming down: let go of F and 2 lifts it again. V (lean
// back) never raises the nose.
#include "engine/core/KeptComponent.h"
#include "engine/core/Registry.h"

#include <string>

namespace engine {
class UiImage;
class UiRect;
class UiText;
}  // namespace engine
class BikeController;
class controlHub;

class BalanceIndicator : public engine::Component {
    WHEELIE_COMPONENT(BalanceIndicator)
public:
    engine::Ref<engine::SceneObject> content;  // shown during a wheelie, hidden otherwise
    engine::Ref<engine::UiRect> track;         // the bar; the pieces below sit along its width
    engine::Ref<engine::UiRect> band;          // the balance band
    engine::Ref<engine::UiRect> needle;        // the nose-up pitch
    engine::Ref<engine::UiText> hint;          // which way to lean
    float balanceFraction = 0.55f;             // the balance point, as a fraction of the loop-over angle
    float bandFraction = 0.18f;                // the band's half width, as a fraction of the loop-over angle

    // Read by tests and shown by the needle: degrees the nose is up, the balance point, the loop.
    float pitch = 0, balance = 0, loopAngle = 0;
    int lean = 0;  // +1 lean forward, 0 hold, -1 sit up

    static constexpr const char* kTooHigh = "TAP F: NOSE TOO HIGH";
    static constexpr const char* kInBand = "HOLD 2, TAP F NOW AND THEN";
    static constexpr const char* kTooLow = "LET GO OF F: 2 LIFTS IT";

    void onStart() override;
    void onLateUpdate() override;

    static void reflect(engine::TypeBuilder<BalanceIndicator>& t);

private:
    engine::Ref<controlHub> outsideControls;  // the wheelie key shows as Vertical above 0.9

    engine::KeptComponent<BikeController> bike_;  // the selected bike's controller
    BikeController* bike();
    void place(engine::UiRect& piece, float fromDeg, float toDeg) const;
};
