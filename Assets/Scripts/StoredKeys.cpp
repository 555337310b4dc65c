/*
 * Passes typed keys on to the store's int, float and string calls, so an absent number reads as
 * the default its key carries. Keys for single bikes and levels are built from an index instead,
 * and the first-run defaults are written through the same names.
 */
#include "Scripts/StoredKeys.h"

#include "engine/store/Store.h"

namespace StoredKeys {

std::string bikeOwned(int bikeIndex) { return "Bike" + std::to_string(bikeIndex); }

std::string bestDistance(int levelIndex) { return "BestDistance" + std::to_string(levelIndex); }

int read(const engine::Store& store, IntKey key) { return store.getInt(key.name, key.absent); }
float read(const engine::Store& store, FloatKey key) { return store.getFloat(key.name, key.absent); }
std::string read(const engine::Store& store, StringKey key, const std::string& def) {
    return store.getString(key.name, def);
}
float readAsFloat(const engine::Store& store, IntKey key) {
    return store.getFloat(key.name, static_cast<float>(key.absent));
}
void write(engine::Store& store, IntKey key, int value) { store.setInt(key.name, value); }
void write(engine::Store& store, FloatKey key, float value) { store.setFloat(key.name, value); }
void write(engine::Store& store, StringKey key, const std::string& value) { store.setString(key.name, value); }

bool isBikeOwned(const engine::Store& store, int bikeIndex) {
    // Only exactly 1 counts as owned: for bike 3 the key is "Bike3", and if it is absent the bike
    // reads as not owned.
    return store.getInt(bikeOwned(bikeIndex), kBikeOwnedAbsent) == 1;
}

void firstRunInitialisation(engine::Store& store) {
    if (read(store, firstTime) != 0) return;
    store.setInt(bikeOwned(0), 1);
    write(store, PlayerCoins, 500);
    write(store, coinsValue, 500);  // the wallet's key is kept equal to the balance
    write(store, Sound, 0);
    // This flag keeps a later call from putting the balance back to 500 and the chosen bike back
    // to 0.
    write(store, firstTime, 1);
    write(store, biker, 0);
}

}  // namespace StoredKeys
