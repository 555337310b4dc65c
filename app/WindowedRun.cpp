#include "app/WindowedRun.h"

#include "engine/core/Runtime.h"

#include <cstdio>

namespace app {

int runWindowed(engine::Runtime&, const Options&, const std::function<void(long long)>&,
                const std::function<void(long long)>&) {
    std::fprintf(stderr, "wheelie: the window is not there yet; use --headless\n");
    return 1;
}

} // namespace app
