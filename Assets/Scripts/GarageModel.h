#pragma once
// A garage preview of a bike: on creation it builds, under its own object, a copy of the visible
// parts (every mesh with its pose) of the bike template the ride uses, without the bike's
// physics, sound or control, with each rider's hands on the grips the ride puts them on, and then
// turns it slowly about the vertical axis.
#include "engine/core/Registry.h"

#include <string>

class GarageModel : public engine::Component {
    WHEELIE_COMPONENT(GarageModel)
public:
    std::string bikeTemplate;  // Prefabs/<name>.prefab.json
    float turnSpeed = 20;      // degrees per second about the vertical axis

    void onCreate() override;
    void onUpdate() override;

    static void reflect(engine::TypeBuilder<GarageModel>& t);

private:
    void copyVisible(const engine::SceneObject& from, engine::SceneObject& to);
    void placeHands(const engine::SceneObject& root, const engine::SceneObject& from);
};
