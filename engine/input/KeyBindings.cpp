/*
 * Holds key bindings as two maps that mirror each other, one looked up by game key and one by
 * physical key, both under lower-case names. Every change must touch both, or the two lookups
 * disagree. fromJson refuses clashing pairs, while bind settles them by dropping the older pair.
 * Keys in neither map act as themselves, so an empty object means the default keys.
 */
#include "engine/input/KeyBindings.h"

#include "engine/core/AtomicWrite.h"
#include "engine/core/JsonRead.h"
#include "engine/input/KeyName.h"
#include "engine/input/KeyNames.h"

#include <stdexcept>

namespace engine {

namespace {

std::string lower(std::string_view s) { return lowerKeyName(s); }

void checkName(std::string_view name, const std::string& what) {
    if (name.empty() || name.size() > 32)
        throw std::invalid_argument(what + " must be a key name of 1 to 32 characters");
}

}  // namespace

KeyBindings KeyBindings::fromJson(const Json& j) {
    if (!j.is_object())
        throw std::invalid_argument("expected an object of game key to physical key, like {\"W\": \"I\"}");
    if (j.size() > 256) throw std::invalid_argument("more than 256 bindings");
    KeyBindings b;
    for (const auto& [game, physical] : j.items()) {
        checkName(game, "a game key");
        if (!physical.is_string()) throw std::invalid_argument("\"" + game + "\": expected the name of a physical key");
        const std::string& p = physical.get_ref<const std::string&>();
        checkName(p, "\"" + game + "\"");
        // A name no key goes by would leave a control without a key and match nothing.
        if (!isKeyName(game)) throw std::invalid_argument("\"" + game + "\" is not a game key");
        if (!isKeyName(p)) throw std::invalid_argument("\"" + game + "\": \"" + p + "\" is not the name of a key");
        // JSON keys differing only in case, such as "W" and "w", are separate members of j but one
        // game key here.
        if (b.byGame_.count(lower(game))) throw std::invalid_argument("\"" + game + "\" is bound twice");
        if (auto it = b.byPhysical_.find(lower(p)); it != b.byPhysical_.end())
            throw std::invalid_argument("\"" + p + "\" acts as both \"" + it->second + "\" and \"" + game + "\"");
        b.byGame_[lower(game)] = {game, p};
        b.byPhysical_[lower(p)] = game;
    }
    return b;
}

KeyBindings KeyBindings::load(const std::filesystem::path& file, std::string& error) {
    error.clear();
    std::error_code ec;
    // With ec given, exists does not throw; a failed check returns false and counts as an absent
    // file.
    if (!std::filesystem::exists(file, ec)) return {};
    try {
        return fromJson(readJsonFile(file, 64 * 1024));
    } catch (const JsonReadError& e) {
        const std::string why = e.kind == JsonReadError::Kind::NotJson ? "not JSON" : e.reason;
        error = "key bindings " + file.string() + ": " + why + "; the default keys apply";
    } catch (const std::invalid_argument& e) {
        error = "key bindings " + file.string() + ": " + e.what() + "; the default keys apply";
    }
    // fromJson fills a local object, so a throw halfway leaves no partial bindings behind.
    return {};
}

std::string KeyBindings::gameKey(std::string_view physical) const {
    const std::string p = lower(physical);
    // This lookup must come first. With W and S swapped, "W" is in both maps and has to give "S",
    // not nothing.
    if (auto it = byPhysical_.find(p); it != byPhysical_.end()) return it->second;
    // A game key bound to another physical key does not act as itself.
    if (byGame_.count(p)) return {};
    return std::string(physical);
}

// With {"W": "I"}, "W" gives "I", "I" gives an empty string and "A" gives "A".
std::string KeyBindings::physicalKey(std::string_view game) const {
    if (auto it = byGame_.find(lower(game)); it != byGame_.end()) return it->second.physical;
    // Its own key, unless that physical key acts as another game key.
    return byPhysical_.count(lower(game)) ? std::string() : std::string(game);
}

void KeyBindings::bind(std::string_view game, std::string_view physical) {
    // Both checks run before any change, so a refused name leaves the bindings as they were.
    checkName(game, "a game key");
    checkName(physical, "a physical key");
    // The game key's old pair leaves both maps, otherwise its former physical key would go on
    // acting as it.
    if (auto it = byGame_.find(lower(game)); it != byGame_.end()) {
        byPhysical_.erase(lower(it->second.physical));
        byGame_.erase(it);
    }
    if (auto it = byPhysical_.find(lower(physical)); it != byPhysical_.end()) {
        byGame_.erase(lower(it->second));
        byPhysical_.erase(it);
    }
    // Bound to itself: the default, nothing to keep.
    if (lower(game) == lower(physical)) return;
    byGame_[lower(game)] = {std::string(game), std::string(physical)};
    byPhysical_[lower(physical)] = std::string(game);
}

Json KeyBindings::toJson() const {
    Json j = Json::object();
    for (const auto& [_, e] : byGame_) j[e.game] = e.physical;
    return j;
}

void KeyBindings::save(const std::filesystem::path& file) const {
    try {
        // The replace handler swaps invalid UTF-8 for a substitute character, where dump would
        // otherwise throw.
        writeFileAtomic(file, toJson().dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    } catch (const FileWriteError& e) {
        throw std::runtime_error(std::string("key bindings ") + e.what());
    }
}

}  // namespace engine
