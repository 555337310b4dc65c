#pragma once
// The names keyboard keys go by: the window backend's names for every key it reports, which are
// also the names the game reads keys by ("W", "2", "Space", "Right Shift", "Keypad 1"). Any
// single character counts too: the printable keys of other keyboard layouts are named by theirs.
#include <string_view>

namespace engine {

// Case-insensitive, as key names compare everywhere.
bool isKeyName(std::string_view name);

}  // namespace engine
