#pragma once
// Scene and template files. Both are JSON:
//   {"objects": [ node, ... ]}     a template file has a single root node
//   node = {"name": "Bike", "tag": "Player", "layer": 0, "active": true, "keepAcrossScenes": false,
//           "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],
//           "components": [{"type": "BikeController", "enabled": true, "fields": {...}}],
//           "children": [ node, ... ]}
//   A node with "template": "Name" starts as a copy of Prefabs/Name.prefab.json's root; its own
//   keys then override, "components" adds components and
//   "set": {"child/path": {"Type": {"field": value}}} ("" for the root) changes copied fields.
// Field values are decoded by the field's codec (see Registry.h); references name objects of the
// same file by child path from its roots.
#include "engine/core/Json.h"
#include "engine/core/SceneError.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Runtime;
class SceneObject;

class SceneFile {
public:
    // Reads and parses a file; throws SceneError naming the file.
    static Json read(const std::filesystem::path& file);
    // Builds the objects of a parsed file without running any hook (all or nothing); parents come
    // before their children. Throws SceneError naming `label`, the JSON path and what was expected.
    static std::vector<std::unique_ptr<SceneObject>> build(Runtime& runtime, const Json& file,
                                                           const std::string& label);
};

}  // namespace engine
