#pragma once
// The player's one coin balance. "PlayerCoins" is what the menus show and purchases spend;
// "coinsValue", the wallet's key, is kept equal to it so every coin the ride shows can be
// spent and files that hold either key read the same number. Every change holds at the int's
// limits; none wraps.
#include <climits>

namespace engine {
class Store;
}

namespace CoinBalance {

// a + b, held at INT_MIN / INT_MAX.
inline int saturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}
// a - b, held likewise (b may be INT_MIN).
inline int saturatingSub(int a, int b) {
    const long long diff = static_cast<long long>(a) - b;
    return diff > INT_MAX ? INT_MAX : diff < INT_MIN ? INT_MIN : static_cast<int>(diff);
}

int balance(const engine::Store& store);
// Writes both keys; no explicit save.
void set(engine::Store& store, int coins);
// Adds `amount` (negative takes) and returns the new balance.
int add(engine::Store& store, int amount);

}  // namespace CoinBalance
