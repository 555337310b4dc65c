/*
 * Packs a colour into 32 bits, clamping each channel and rounding it to 0..255.
 */
#include "engine/math/Color.h"

namespace engine {

static uint32_t channel(float v) {
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

uint32_t Color::packed() const { return channel(r) | channel(g) << 8 | channel(b) << 16 | channel(a) << 24; }

}  // namespace engine
