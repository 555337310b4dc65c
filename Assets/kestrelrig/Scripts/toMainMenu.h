#pragma once
// Escape leaves a demonstration scene for the start screen.
#include "engine/core/Registry.h"

class toMainMenu : public engine::Component {
    WHEELIE_COMPONENT(toMainMenu)
public:
    void onUpdate() override;
};
