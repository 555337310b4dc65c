#pragma once
// Reads a layering file and the #include lines of a source tree, and lists every include that
// goes against the file and every cycle between modules.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layering {

// module -> the modules it may include. Throws std::runtime_error naming the file and line of a
// malformed entry.
std::map<std::string, std::set<std::string>> readLayering(const std::filesystem::path& file);

// One message per include against the layering ("engine/physics/A.h:3: physics may not include
// render (engine/render/B.h)"), then one per cycle between modules, with an include that closes it.
std::vector<std::string> check(const std::filesystem::path& root, const std::filesystem::path& layeringFile);

}  // namespace layering
