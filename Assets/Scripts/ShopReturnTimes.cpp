/*
 * Writes notes beside the shop's offers while those offers are switched off. Each update looks at
 * a button's own active flag and, if it is off, works out from the stored claim time when the
 * button returns. The buttons and the store are only read here; the texts are all that changes,
 * and only when their content differs.
 */
#include "Scripts/ShopReturnTimes.h"

#include "Scripts/StoredKeys.h"
#include "engine/core/LocalDateTime.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/UiText.h"

#include <cstdio>

void ShopReturnTimes::reflect(engine::TypeBuilder<ShopReturnTimes>& t) {
    t.field("inviteBtn", &ShopReturnTimes::inviteBtn)
        .field("inviteNote", &ShopReturnTimes::inviteNote)
        .field("facebookInviteBtn", &ShopReturnTimes::facebookInviteBtn)
        .field("facebookInviteNote", &ShopReturnTimes::facebookInviteNote)
        .field("downloadOffer", &ShopReturnTimes::downloadOffer)
        .field("downloadNote", &ShopReturnTimes::downloadNote);
}

// The return is one day after the claim. Claimed yesterday at 14:05 it reads "again at 14:05",
// claimed today at 14:05 "again tomorrow at 14:05". A time that cannot be parsed gives an empty
// string.
std::string ShopReturnTimes::comesBack(const std::string& storedTime) {
    const auto claimed = engine::LocalDateTime::parse(storedTime);
    if (!claimed) return {};
    const engine::LocalDateTime back = claimed->addDays(1);
    const engine::LocalDateTime now = engine::LocalDateTime::now();
    char hm[8];
    std::snprintf(hm, sizeof hm, "%02d:%02d", back.hour(), back.minute());
    // Year, month and day are all compared, as the same day number also occurs in other months.
    const bool today = back.year() == now.year() && back.month() == now.month() && back.day() == now.day();
    return std::string(today ? "again at " : "again tomorrow at ") + hm;
}

void ShopReturnTimes::onUpdate() {
    engine::Store& store = runtime().system<engine::Store>();
    auto note = [&](const engine::Ref<engine::SceneObject>& button, const engine::Ref<engine::UiText>& text,
                    const char* what, std::string_view key) {
        engine::UiText* t = text.get();
        const engine::SceneObject* b = button.get();
        // A screen may lack either reference; that note is then left alone.
        if (!t || !b) return;
        // The key and the note are made only while the button is away: the frame builds no text.
        if (b->activeSelf()) {
            if (!t->text.empty()) t->text.clear();
            return;
        }
        std::string s = what;
        s += ' ';
        s += comesBack(store.getString(std::string(key), ""));
        // With "Invite" and a return today the text is "Invite again at 14:05". It changes only
        // with the stored time or at midnight, so most frames assign nothing.
        if (t->text != s) t->text = s;
    };
    note(inviteBtn, inviteNote, "Invite", StoredKeys::InviteTime.name);
    note(facebookInviteBtn, facebookInviteNote, "Share", StoredKeys::facebookInviteTime.name);
    if (engine::UiText* t = downloadNote.get()) {
        const engine::SceneObject* offer = downloadOffer.get();
        // An offer object that is present but switched off counts as claimed; a missing one leaves
        // the note empty.
        const std::string s = offer && !offer->activeSelf() ? "App offer claimed" : "";
        if (t->text != s) t->text = s;
    }
}
