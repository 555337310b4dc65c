#include "Scripts/addcoins.h"

#include "Scripts/Coin.h"
#include "Scripts/CoinBalance.h"
#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"

void addcoins::adding() {
    Coin::credit(runtime(), kAward);
    a = CoinBalance::balance(runtime().system<engine::Store>());
    if (GameManager* gm = GameManager::instance(*this)) gm->noteEarned(GameManager::Earning::Wheelie, kAward);
}

void addcoins::reflect(engine::TypeBuilder<addcoins>& t) { t.field("a", &addcoins::a).method("adding", &addcoins::adding); }
