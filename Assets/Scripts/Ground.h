#pragma once
// A ground trigger along the riding surface: keeps the ride's isgrounded flag current from the
// colliders tagged "Player" (the bike's) that stay in it or leave it.
#include "engine/core/Registry.h"

class Ground : public engine::Component {
    WHEELIE_COMPONENT(Ground)
public:
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
