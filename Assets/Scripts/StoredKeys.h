#pragma once
// Every key of the saved progress, with its type and the default an absent key reads as.
// All reads and writes of the game go through these names.
#include <string>

namespace engine {
class Store;
}

namespace StoredKeys {

struct IntKey {
    const char* name;
    int absent;  // value read when the key is absent
};
struct FloatKey {
    const char* name;
    float absent;
};
struct StringKey {
    const char* name;  // always read with an explicit default
};

inline constexpr IntKey PlayerCoins{"PlayerCoins", 0};           // the coin balance that buys bikes
inline constexpr IntKey biker{"biker", 0};                       // index of the chosen bike
inline constexpr IntKey firstTime{"firstTime", 0};               // 0 until the first-run defaults are written
inline constexpr IntKey Sound{"Sound", 0};                       // 1 = sound off, anything else on (read as float too)
inline constexpr FloatKey Music{"Music", 0.0f};                  // music volume (never written)
inline constexpr FloatKey MusicVolume{"MusicVolume", 1.0f};      // settings slider, 0..1
inline constexpr FloatKey EffectsVolume{"EffectsVolume", 1.0f};  // settings slider, 0..1
inline constexpr IntKey Levelmode{"Levelmode", 0};               // 1 = level mode, anything else free ride
inline constexpr IntKey UnlockLevel{"UnlockLevel", 0};           // highest selectable level index
inline constexpr IntKey coinsValue{"coinsValue", 0};  // the wallet's key, kept equal to PlayerCoins (CoinBalance)
inline constexpr IntKey GemValue{"GemValue", 5};      // the wallet's gems
inline constexpr IntKey removeAds{"removeAds", 0};    // remove-adverts flag
inline constexpr IntKey downloadOfferIdentifier{"downloadOfferIdentifier", 1};  // claimed download offers
inline constexpr StringKey InviteTime{"InviteTime"};                            // default: now minus 2 days
inline constexpr StringKey facebookInviteTime{"facebookInviteTime"};            // default: as InviteTime
inline constexpr StringKey downloadTime{"downloadTime"};                        // written, never read
inline constexpr IntKey BikeCamera{"BikeCamera", -1};  // the bike camera last switched to; -1 = chase camera

// "BestDistance" + level index: the longest wheelie distance reached on that level (float;
// absent: the level has no best yet).
std::string bestDistance(int levelIndex);

// "Bike" + index in decimal without leading zeros: 1 when that bike is owned.
std::string bikeOwned(int bikeIndex);
inline constexpr int kBikeOwnedAbsent = 0;

int read(const engine::Store& store, IntKey key);
float read(const engine::Store& store, FloatKey key);
std::string read(const engine::Store& store, StringKey key, const std::string& def);
// A float read of an int key gives the int's value (the sound manager reads "Sound" so).
float readAsFloat(const engine::Store& store, IntKey key);
void write(engine::Store& store, IntKey key, int value);
void write(engine::Store& store, FloatKey key, float value);
void write(engine::Store& store, StringKey key, const std::string& value);
bool isBikeOwned(const engine::Store& store, int bikeIndex);

// The first-run defaults, written once: bike 0 owned and chosen, 500 coins (both keys), sound on. Does
// nothing once "firstTime" is non-zero, even when other keys are absent. No explicit save.
void firstRunInitialisation(engine::Store& store);

}  // namespace StoredKeys
