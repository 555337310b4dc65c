#pragma once
// Reading JSON that a player may hand the game (scenes, templates, input scripts, option values).
// Every reader goes through here so the same limits hold everywhere:
//   - only regular files are read (a FIFO or a device would block or never end), at most
//     kMaxJsonBytes of them;
//   - nesting deeper than kMaxJsonDepth is refused before parsing, so nothing later recurses
//     deeper than that on the input (printing, copying, building objects);
//   - a number beyond the double range is a parse error, not an abort;
//   - the fits*() helpers refuse numbers that do not fit the type they are read into.
#include "engine/core/Json.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

constexpr size_t kMaxJsonBytes = 16u << 20;  // the largest shipped file is ~160 KB
constexpr int kMaxJsonDepth = 128;           // shipped files nest ~20 deep

// A file or text that cannot be read as JSON: the message names the label and what was wrong.
// Readers with messages of their own use `kind` and `reason` (the message without the label).
struct JsonReadError : std::runtime_error {
    enum class Kind { Unreadable, TooLarge, NotJson, TooDeep, OutOfRange };
    JsonReadError(Kind k, const std::string& label, std::string why)
        : std::runtime_error(label + ": " + why), kind(k), reason(std::move(why)) {}
    Kind kind;
    std::string reason;
};

// Reads and parses a file within the limits above (a smaller or larger size cap where a file
// calls for one). Throws JsonReadError naming the file.
Json readJsonFile(const std::filesystem::path& file, size_t maxBytes = kMaxJsonBytes);
// The bytes of a regular file of at most maxBytes, under the same rules; throws JsonReadError
// (Unreadable or TooLarge).
std::string readFileText(const std::filesystem::path& file, size_t maxBytes = kMaxJsonBytes);
// Parses text within the depth limit. Throws JsonReadError("label: ...").
Json parseJsonText(std::string_view text, const std::string& label);
// The same, with a callback that sees every value as it is parsed (and may throw to stop early:
// its exceptions pass through).
Json parseJsonText(std::string_view text, const std::string& label, const Json::parser_callback_t& callback);

// The value as the type, or nothing when it is not a number or does not fit: whole numbers must
// be integers in range; floats must be finite and within float range.
std::optional<int> jsonInt(const Json& j);
std::optional<long long> jsonInt64(const Json& j);
std::optional<float> jsonFloat(const Json& j);
std::optional<double> jsonDouble(const Json& j);

// The same for any arithmetic type (not bool).
template <class T>
std::optional<T> jsonNumber(const Json& j) {
    if constexpr (std::is_floating_point_v<T>) {
        if constexpr (std::is_same_v<T, float>)
            return jsonFloat(j);
        else
            return jsonDouble(j);
    } else {
        const std::optional<long long> v = jsonInt64(j);
        if (!v) return std::nullopt;
        if constexpr (std::is_signed_v<T>) {
            if (*v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                *v > static_cast<long long>(std::numeric_limits<T>::max()))
                return std::nullopt;
        } else {
            if (*v < 0 || static_cast<unsigned long long>(*v) > std::numeric_limits<T>::max()) return std::nullopt;
        }
        return static_cast<T>(*v);
    }
}

// Whether the bytes are UTF-8, as JSON text must be.
bool validUtf8(std::string_view s);

// At most about `maxChars` of the value's JSON text, for error messages; never prints a deep or
// long value whole.
std::string jsonSummary(const Json& j, size_t maxChars = 60);

}  // namespace engine
