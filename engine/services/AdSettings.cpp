/*
 * Reads ad settings from a JSON object. Values start at the defaults of AdSettings and only keys
 * present in the file replace them. A wrong type or a number out of range ends the load with an
 * exception that names the file, and the key where one is at fault; unknown keys are ignored.
 */
#include "engine/services/AdSettings.h"

#include "engine/core/JsonRead.h"

#include <stdexcept>

namespace engine {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& what) {
    throw std::runtime_error(file.string() + ": " + what);
}

float number(const Json& j, const char* key, float def, float lo, float hi, const std::filesystem::path& file) {
    // Only a missing key takes the default; a null is present and is refused as not a number.
    if (!j.contains(key)) return def;
    const Json& v = j.at(key);
    if (!v.is_number()) refuse(file, std::string(key) + ": expected a number");
    const std::optional<double> d = jsonDouble(v);
    // Written as "not within the range" so that NaN, which fails every comparison, is refused too.
    if (!d || !(*d >= lo && *d <= hi))
        refuse(file, std::string(key) + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<float>(*d);
}

long long whole(const Json& j, const char* key, long long def, long long lo, long long hi,
                const std::filesystem::path& file) {
    if (!j.contains(key)) return def;
    const Json& v = j.at(key);
    // A value with a decimal point is refused here, even 3.0.
    if (!v.is_number_integer()) refuse(file, std::string(key) + ": expected a whole number");
    const std::optional<long long> n = jsonInt64(v);
    if (!n || *n < lo || *n > hi)
        refuse(file,
               std::string(key) + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return *n;
}

}  // namespace

AdSettings loadAdSettings(const std::filesystem::path& file) {
    const Json j = readJsonFile(file);
    if (!j.is_object()) refuse(file, "expected an object of settings");
    AdSettings s;
    if (j.contains("appKey")) {
        if (!j["appKey"].is_string()) refuse(file, "appKey: expected a string");
        s.appKey = j["appKey"].get<std::string>();
    }
    // The bounds make the cast lossless, since long long holds the whole range of uint32_t.
    s.seed = static_cast<uint32_t>(whole(j, "seed", s.seed, 0, UINT32_MAX, file));
    s.fillRate = number(j, "fillRate", s.fillRate, 0, 1, file);
    s.initDelaySeconds = number(j, "initDelaySeconds", s.initDelaySeconds, 0, 3600, file);
    s.loadDelaySeconds = number(j, "loadDelaySeconds", s.loadDelaySeconds, 0, 3600, file);
    // The upper bound also keeps the value within an int.
    s.failuresInARow = static_cast<int>(whole(j, "failuresInARow", s.failuresInARow, 0, 1000000, file));
    s.adSeconds = number(j, "adSeconds", s.adSeconds, 0, 3600, file);
    s.interstitialPacingSeconds = number(j, "interstitialPacingSeconds", s.interstitialPacingSeconds, 0, 86400, file);
    return s;
}

}  // namespace engine
