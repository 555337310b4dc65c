// The game binary: options, then a headless run or a windowed one.
#include "app/Runner.h"
#include "app/UsageError.h"
#include "app/WindowedRun.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace app;

    int exitCode = 0;
    const std::optional<Options> options = parseOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    try {
        Run run(*options);
        int status = 0;
        if (options->headless)
            status = run.runHeadless();
        else
            status = runWindowed(run.runtime(), *options, [&](long long f) { run.beforeFrame(f); },
                                 [&](long long f) { run.afterFrame(f); });
        if (!run.finish()) return status != 0 ? status : kExitWriteFailed;
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "wheelie: %s\n", e.what());
        return 2;
    }
}
