/*
 * Reads one key and writes two, so the copies stay equal as long as changes go through set; add
 * reads, sums within the int's limits and sets.
 */
#include "Scripts/CoinBalance.h"

#include "Scripts/StoredKeys.h"
#include "engine/store/Store.h"

namespace CoinBalance {

int balance(const engine::Store& store) { return StoredKeys::read(store, StoredKeys::PlayerCoins); }

void set(engine::Store& store, int coins) {
    StoredKeys::write(store, StoredKeys::PlayerCoins, coins);
    StoredKeys::write(store, StoredKeys::coinsValue, coins);
}

int add(engine::Store& store, int amount) {
    const int coins = saturatingAdd(balance(store), amount);
    set(store, coins);
    return coins;
}

}  // namespace CoinBalance
