#pragma once
// The wheelie bonus: 5 coins into the balance, animated by the wallet.
#include "engine/core/Registry.h"

class addcoins : public engine::Component {
    WHEELIE_COMPONENT(addcoins)
public:
    static constexpr int kAward = 5;
    int a = 0;  // the "PlayerCoins" value after the last award

    void adding();

    static void reflect(engine::TypeBuilder<addcoins>& t);
};
