#pragma once
// Each level button of the level selection shows that level's personal best under its number
// ("best 240"; nothing before the level has one). Sits beside `LevelSelect`, whose buttons it
// labels when the scene starts.
#include "engine/core/Registry.h"

class LevelBests : public engine::Component {
    WHEELIE_COMPONENT(LevelBests)
public:
    int fontSize = 16;  // canvas units
    engine::Color color{0.85f, 0.95f, 1, 0.95f};

    void onStart() override;

    static void reflect(engine::TypeBuilder<LevelBests>& t);
};
