#pragma once
// A track coin: spins 90° a second of game time about its own z axis, and the bike (a collider
// tagged "Player") picks it up: one coin into the balance, animated by the wallet.
#include "engine/core/Registry.h"

class CoinRotate : public engine::Component {
    WHEELIE_COMPONENT(CoinRotate)
public:
    static constexpr float kDegreesPerSecond = 90;

    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

    static void reflect(engine::TypeBuilder<CoinRotate>&) {}

private:
    float turnDegrees_ = 0;  // the step turn_ was built for (0: none yet)
    engine::Quat turn_{1, 0, 0, 0};
};
