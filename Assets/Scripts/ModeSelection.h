#pragma once
// Three plain scene changes for a mode panel: level selection, the ride, back to the main menu.
#include "engine/core/Registry.h"

class ModeSelection : public engine::Component {
    WHEELIE_COMPONENT(ModeSelection)
public:
    void levelselection();
    void SceneLoad();
    void Back_btn();

    static void reflect(engine::TypeBuilder<ModeSelection>& t);
};
