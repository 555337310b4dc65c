/*
 * Adds 5 to the stored balance first, then passes the same amount to the wallet if one is
 * registered.
 */
#include "Scripts/addcoins.h"

#include "Scripts/Coin.h"
#include "Scripts/StoredKeys.h"

void addcoins::adding() {
    a = StoredKeys::read(store(), StoredKeys::PlayerCoins) + 5;
    StoredKeys::write(store(), StoredKeys::PlayerCoins, a);
    if (Coin* wallet = Coin::Instance.get()) wallet->AddCoins(5);
}

void addcoins::reflect(engine::TypeBuilder<addcoins>& t) { t.field("a", &addcoins::a).method("adding", &addcoins::adding); }
