#pragma once
// Both binaries' end of option parsing: --help prints the options and ends the program with 0; a
// bad option prints "<program>: <what was wrong>" with a pointer to --help and ends it with 2.
#include <CLI/CLI.hpp>

namespace app {

// False when the program is to end now, with `exitCode`.
bool parseCommandLine(CLI::App& cli, int argc, char** argv, const char* program, int& exitCode);

}  // namespace app
