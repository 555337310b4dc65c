#pragma once
// Key rebinding: which physical key acts as which game key. The map goes from a game key to the
// physical key that acts as it ({"W": "I"}: I throttles). A game key that is bound elsewhere no
// longer acts as itself (W then does nothing, unless it is bound to another game key); every
// other physical key acts as itself. Names compare case-insensitively, as the input's do.
#include "engine/core/Json.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class KeyBindings {
public:
    KeyBindings() = default;
    // Throws std::invalid_argument saying what is wrong: not an object, a name that is not a
    // string of 1 to 32 characters, a name no key goes by (engine/input/KeyNames.h), two game
    // keys on one physical key.
    static KeyBindings fromJson(const Json& j);
    // Reads a bindings file. Absent file: no bindings and no error. A bad file: no bindings and
    // `error` says what was wrong, naming the file.
    static KeyBindings load(const std::filesystem::path& file, std::string& error);

    // The game key a physical key acts as; empty when it acts as none.
    std::string gameKey(std::string_view physical) const;
    // The physical key that acts as a game key.
    std::string physicalKey(std::string_view game) const;

    // Binds a game key to a physical key; a game key that had that physical key loses it (it then
    // acts as itself again), so no physical key ever acts as two game keys.
    void bind(std::string_view game, std::string_view physical);
    Json toJson() const;
    // Writes the file (folders made as needed); throws std::runtime_error naming it.
    void save(const std::filesystem::path& file) const;
    bool empty() const { return byGame_.empty(); }

private:
    struct Entry {
        std::string game, physical;  // as written
    };
    std::map<std::string, Entry> byGame_;            // lower-case game key
    std::map<std::string, std::string> byPhysical_;  // lower-case physical key -> game key as written
};

}  // namespace engine
