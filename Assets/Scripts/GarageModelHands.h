#pragma once
// The hands of a garage preview's rider on its bike's grips: the same hand targets the ride's
// rider uses, set as the animator's hand goals in its IK pass. GarageModel adds it to the copy of
// each rider it builds.
#include "engine/core/Registry.h"

class GarageModelHands : public engine::Component {
    WHEELIE_COMPONENT(GarageModelHands)
public:
    engine::Ref<engine::SceneObject> leftHandTarget;
    engine::Ref<engine::SceneObject> rightHandTarget;

    void onIk(int layer) override;

    static void reflect(engine::TypeBuilder<GarageModelHands>& t);
};
