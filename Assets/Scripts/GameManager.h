#pragma once
// The ride manager of the ride scene. Other components reach the ride through `instance`; the
// bike reads the two ride flags every physics step.
#include "engine/core/Registry.h"

class GameManager : public engine::Component {
    WHEELIE_COMPONENT(GameManager)
public:
    // The registered ride manager; a newer one destroys the older and takes its place.
    static engine::Ref<GameManager> instance;

    bool isgrounded = false;  // a collider tagged "Player" is inside a ground trigger
    bool Reset = false;       // a respawn is in progress

    void onStart() override;

    static void reflect(engine::TypeBuilder<GameManager>& t);

private:
    void registerInstance();
};
