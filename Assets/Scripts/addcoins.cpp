#include "Scripts/addcoins.h"

#include "Scripts/Coin.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"

void addcoins::adding() {
    a = StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::PlayerCoins) + 5;
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::PlayerCoins, a);
    if (Coin* wallet = Coin::Instance.get()) wallet->AddCoins(5);
}

void addcoins::reflect(engine::TypeBuilder<addcoins>& t) { t.field("a", &addcoins::a).method("adding", &addcoins::adding); }
