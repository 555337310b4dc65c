#pragma once
// The ear: its object's pose is where sounds are heard from. With no enabled listener nothing is
// heard (the game disables it to turn the sound off); sources keep playing all the same.
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
    WHEELIE_COMPONENT(AudioListener)
};

}  // namespace engine
