#pragma once
// The ride manager of the ride scene. Other components reach the ride through `instance`; the
// bike reads the two ride flags every physics step.
#include "engine/core/Registry.h"

#include <vector>

class GameManager : public engine::Component {
    WHEELIE_COMPONENT(GameManager)
public:
    // The registered ride manager; a newer one destroys the older and takes its place.
    static engine::Ref<GameManager> instance;

    bool isgrounded = false;  // a collider tagged "Player" is inside a ground trigger
    bool Reset = false;       // a respawn is in progress
    // By bike index: the root object of each bike; only the selected one is active in a ride.
    std::vector<engine::Ref<engine::SceneObject>> Bikes;
    // By bike index: the part of each bike that carries its BikeController.
    std::vector<engine::Ref<engine::SceneObject>> Player;
    engine::Ref<engine::SceneObject> SpwanPoint;  // free-ride start: the bike takes its position and rotation
    std::vector<engine::Ref<engine::SceneObject>> spawnPoints;  // respawn points; only their positions count

    void onStart() override;

    static void reflect(engine::TypeBuilder<GameManager>& t);

private:
    void registerInstance();
    void placeBikeForFreeRide();
    // The selected bike's index, or 0 (with a log line) when the selection names no bike.
    int bikeIndex();
};
