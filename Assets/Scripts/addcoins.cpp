#include "Scripts/addcoins.h"

#include "Scripts/Coin.h"
#include "Scripts/CoinBalance.h"
#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"

void addcoins::adding() {
    // A wheelie let go on a stopped ride (pause, success or failure panel) earns nothing.
    if (time().scale() == 0) return;
    Coin::credit(runtime(), kAward);
    a = CoinBalance::balance(runtime().system<engine::Store>());
    if (GameManager* gm = GameManager::instance(*this)) gm->noteEarned(GameManager::Earning::Wheelie, kAward);
}

void addcoins::reflect(engine::TypeBuilder<addcoins>& t) {
    t.field("a", &addcoins::a).method("adding", &addcoins::adding);
}
