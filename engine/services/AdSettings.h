#pragma once
// How the ad mediation stand-in behaves: every run with the same settings (and the same calls)
// gives the same loads, failures and events. Read from a JSON file; absent keys keep the
// defaults written here.
//   {"appKey": "1a2b3c4d5", "seed": 7, "fillRate": 1.0, "loadDelaySeconds": 1.5,
//    "failuresInARow": 0, "adSeconds": 5, "initDelaySeconds": 0.5, "interstitialPacingSeconds": 150}
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

struct AdSettings {
    std::string appKey;             // the application key given at initialisation; only the settings file has it
    uint32_t seed = 1;              // of the fill draws
    float fillRate = 1.0f;          // 0..1: share of loads that find an advertisement
    float initDelaySeconds = 0.5f;  // s of real time until initialisation completes
    float loadDelaySeconds = 1.0f;  // s of real time from a load request to ready or failed
    int failuresInARow = 0;         // the first this many interstitial loads fail, whatever the fill rate
    float adSeconds = 5.0f;         // s a shown advertisement stays up (its countdown)
    float interstitialPacingSeconds = 150.0f;  // s of real time after an interstitial closed before the next may show
};

// Throws std::runtime_error naming the file and the key that is wrong. A missing file is an
// error too; callers that accept its absence test for it first.
AdSettings loadAdSettings(const std::filesystem::path& file);

}  // namespace engine
