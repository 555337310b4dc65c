#pragma once
#include <stdexcept>

namespace app {

// Bad use of the command line or a bad input file: the run stops with exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace app
