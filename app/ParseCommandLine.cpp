/*
 * Runs the parser and turns its exceptions into a return value and an exit code.
 */
#include "app/ParseCommandLine.h"

#include <cstdio>

namespace app {

bool parseCommandLine(CLI::App& cli, int argc, char** argv, const char* program, int& exitCode) {
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp derives from ParseError, so its handler must stay first, or --help would end
        // with 2. exit() prints the help and returns 0.
        exitCode = cli.exit(e);
        return false;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s\n(run with --help for the options)\n", program, e.what());
        exitCode = 2;
        return false;
    }
    return true;
}

}  // namespace app
