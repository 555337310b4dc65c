#pragma once
// In the wallet's shop, each reward that was claimed says when it comes back in place of its
// hidden button: "Invite again at 14:05" (the claim time plus a day, as the shop reopens it),
// or, for the one-off download offer, that it was claimed. Read from the stored claim times
// while the shop is open.
#include "engine/core/Registry.h"

#include <string>

namespace engine {
class SceneObject;
class UiText;
}  // namespace engine

class ShopReturnTimes : public engine::Component {
    WHEELIE_COMPONENT(ShopReturnTimes)
public:
    engine::Ref<engine::SceneObject> inviteBtn;
    engine::Ref<engine::UiText> inviteNote;
    engine::Ref<engine::SceneObject> facebookInviteBtn;
    engine::Ref<engine::UiText> facebookInviteNote;
    engine::Ref<engine::SceneObject> downloadOffer;  // the download button's parent
    engine::Ref<engine::UiText> downloadNote;

    void onUpdate() override;

    // "again at HH:MM", or "again tomorrow at HH:MM" when that is not today; "" when the key
    // holds no time.
    static std::string comesBack(const std::string& storedTime);

    static void reflect(engine::TypeBuilder<ShopReturnTimes>& t);
};
