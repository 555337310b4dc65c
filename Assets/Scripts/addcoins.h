#pragma once
// The wheelie bonus: 5 coins into "PlayerCoins" and, animated, into the wallet.
#include "engine/core/Registry.h"

class addcoins : public engine::Component {
    WHEELIE_COMPONENT(addcoins)
public:
    int a = 0;  // the "PlayerCoins" value last written

    void adding();

    static void reflect(engine::TypeBuilder<addcoins>& t);
};
