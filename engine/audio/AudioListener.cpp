#include "engine/audio/AudioListener.h"

// The listener has no behaviour of its own: the audio system reads its pose every frame.
