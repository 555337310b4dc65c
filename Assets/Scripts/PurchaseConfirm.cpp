/*
 * Puts a question between the buy button and MainMenu's purchase: Ask fills and opens the panel
 * or, when the coins fall short, goes straight to the purchase, while Yes and No both close it and
 * Yes then buys.
 */
#include "Scripts/PurchaseConfirm.h"

#include "Scripts/GarageLabels.h"
#include "Scripts/MainMenu.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/UiText.h"

#include <charconv>

void PurchaseConfirm::reflect(engine::TypeBuilder<PurchaseConfirm>& t) {
    t.field("question", &PurchaseConfirm::question)
        .field("labels", &PurchaseConfirm::labels)
        .method("Ask", &PurchaseConfirm::Ask)
        .method("Yes", &PurchaseConfirm::Yes)
        .method("No", &PurchaseConfirm::No);
}

void PurchaseConfirm::Ask() {
    MainMenu* menu = MainMenu::instance.get();
    if (!menu) return;
    const engine::UiText* priceText = menu->Price.get();
    const std::string price = priceText ? priceText->text : "0";
    int value = 0;
    // The price comes from the menu's label as text: "2500" gives 2500, and a text that does not
    // start with a number leaves value at 0.
    std::from_chars(price.data(), price.data() + price.size(), value);
    if (StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::PlayerCoins) < value) {
        menu->Purchasebike();
        return;
    }
    const GarageLabels* l = labels.get();
    const std::string name = l ? l->shownName() : std::string();
    // Without labels or a shown name the question falls back to "this bike".
    if (engine::UiText* q = question.get())
        q->text = "Buy " + (name.empty() ? std::string("this bike") : name) + " for " + price + " coins?";
    object().setActive(true);
}

void PurchaseConfirm::Yes() {
    // The panel closes first, and does so even when there is no menu to buy through.
    object().setActive(false);
    if (MainMenu* menu = MainMenu::instance.get()) menu->Purchasebike();
}

void PurchaseConfirm::No() { object().setActive(false); }
