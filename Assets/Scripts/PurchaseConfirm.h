#pragma once
// Asks before a bike is bought: the garage's buy button opens this panel naming the bike and its
// price; YES buys it through MainMenu.Purchasebike, NO goes back to the garage. When the coins
// do not reach the price there is nothing to confirm, and the purchase goes on at once (to the
// not-enough-coins panel).
#include "engine/core/Registry.h"

namespace engine {
class SceneObject;
class UiText;
}  // namespace engine
class GarageLabels;

class PurchaseConfirm : public engine::Component {
    WHEELIE_COMPONENT(PurchaseConfirm)
public:
    engine::Ref<engine::UiText> question;
    engine::Ref<GarageLabels> labels;

    void Ask();
    void Yes();
    void No();

    static void reflect(engine::TypeBuilder<PurchaseConfirm>& t);
};
