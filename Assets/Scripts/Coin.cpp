/*
 * Credits and deductions go to the store first and the text on screen follows: the coin text
 * through onUpdate and a counting routine, the gem text through a routine of its own. The two coin
 * paths share shownCoins_ and creditsRunning_, so onUpdate leaves the text alone while a credit
 * counts. The image flights are a chain of tweens, each naming the method to call next, and they
 * end at the homes recorded in onStart. The reward methods store the claim times that inviteDue
 * reads back when the shop panel opens.
 */
#include "Scripts/Coin.h"

#include "Scripts/CoinBalance.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/LocalDateTime.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

using engine::SceneObject;
using engine::Vec3;

engine::Ref<Coin> Coin::Instance;

// ---- balances and credits ------------------------------------------------------------------

int Coin::Coins() const { return CoinBalance::balance(runtime().system<engine::Store>()); }
int Coin::Gems() const { return StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::GemValue); }

// Goes through CoinBalance so that both coin keys change together; if they differed, the next
// onStart would copy the spendable balance over the other key.
void Coin::setCoins(int value) {
    CoinBalance::set(runtime().system<engine::Store>(), value);
    runtime().system<engine::Store>().save();
}
void Coin::setGems(int value) {
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::GemValue, value);
    runtime().system<engine::Store>().save();
}
// Static, with the store passed in, so it needs no wallet.
int Coin::removeAds(const engine::Store& s) { return StoredKeys::read(s, StoredKeys::removeAds); }
void Coin::setRemoveAds(engine::Store& s, int value) {
    StoredKeys::write(s, StoredKeys::removeAds, value);
    s.save();
}
int Coin::downloadOfferIdentifier(const engine::Store& s) {
    return StoredKeys::read(s, StoredKeys::downloadOfferIdentifier);
}
void Coin::setDownloadOfferIdentifier(engine::Store& s, int value) {
    StoredKeys::write(s, StoredKeys::downloadOfferIdentifier, value);
}

// Larger credits take larger steps to keep the count short: 99 gives 99 steps of 1, 250 gives 50
// steps of 5, and 1500 gives 15 steps of 100. Integer division drops the rest: 999 gives 199 steps
// of 5, which make 995. Exactly 1000 is a case of its own with 1000 single steps. Zero or less
// gives no steps.
std::pair<int, int> Coin::creditSteps(int a) {
    if (a <= 0) return {1, 0};
    if (a < 100) return {1, a};
    if (a < 1000) return {5, a / 5};
    if (a == 1000) return {1, 1000};
    return {100, a / 100};
}

// The comparison with `this` keeps a wallet that is already registered from destroying itself.
void Coin::onStart() {
    if (Coin* older = Instance.get(); older && older != this) destroy(*older);
    Instance = this;
    // Must come before the first flight, because the homes are read from wherever the images are
    // at this moment.
    GetCoinPositions();
    // A file whose two keys differ keeps the spendable balance in both.
    if (StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::coinsValue) != Coins()) setCoins(Coins());
    // Sets shownCoins_ as well as the text, so the first credit counts up from the real balance
    // and not from 0.
    showCoins(Coins());
}

// The number is remembered even when there is no text, so a running count goes on without one; the
// text is assigned only when its digits change.
void Coin::showCoins(int coins) {
    shownCoins_ = coins;
    if (engine::UiText* t = coinText.get()) {
        std::string text = std::to_string(coins);
        if (t->text != text) t->text = std::move(text);
    }
}

// The two branches treat zero and negative amounts alike as far as the balance goes: AddCoins
// returns before storing, and the direct path is guarded here. The direct path writes the keys but
// does not itself call save.
void Coin::credit(engine::Runtime& rt, int coins) {
    if (Coin* wallet = Instance.get())
        wallet->AddCoins(coins);
    else if (coins > 0)
        CoinBalance::add(rt.system<engine::Store>(), coins);
}

void Coin::GetCoinPositions() {
    if (SceneObject* parent = animatedCoins.get())
        for (SceneObject* c : parent->transform().children()) coinPositions.push_back(c->transform().position());
    // The gem images need their homes as much as the coins do.
    gemPositions.clear();
    if (SceneObject* parent = animatedGems.get())
        for (SceneObject* g : parent->transform().children()) gemPositions.push_back(g->transform().position());
}

void Coin::onUpdate() {
    // What others wrote (a level's reward, a purchase) shows once no credit is counting up.
    if (creditsRunning_ == 0 && shownCoins_ != Coins()) showCoins(Coins());
    SceneObject* panel = coinspanel.get();
    SceneObject* marker = OffAdPos.get();
    if (!panel || !marker) return;
    const float y = marker->transform().position().y;
    // At the marker's height a move would only write where the panel is: a still panel makes no
    // tween each frame.
    if (panel->transform().position().y == y) {
        // The last tween started may still be running when the heights meet, so it is stopped
        // once; panelMoving_ then spares the following frames the call.
        if (panelMoving_) engine::stopTweens(*panel);
        panelMoving_ = false;
        return;
    }
    // While the heights differ, each frame starts a new half-second tween to the marker's present
    // height, which lets the panel follow a marker that is itself moving.
    panelMoving_ = true;
    panelMove_["y"] = y;
    engine::moveTo(*panel, panelMove_);
}

// The images fly even for zero or a negative amount; only the balance and the count are skipped.
// With 70 shown and stored, a credit of 50 stores 120 at once, and the text then runs from 71 to
// 120 in 50 steps.
void Coin::AddCoins(int coins) {
    CoinsAnimation();
    if (coins <= 0) return;
    // The whole amount is kept at once: the steps below only count the display up to it, so
    // nothing is lost when the game stops halfway.
    const int from = shownCoins_;
    setCoins(CoinBalance::saturatingAdd(Coins(), coins));
    startRoutine(UpdateCoinText(coins, from));
}

// Works like AddCoins, but also closes the shop panel at once, without the shrinking tween and
// whatever the amount.
void Coin::AddGems(int gems) {
    GemssAnimation();
    if (gems > 0) {
        // Read before setGems: afterwards it would be the new balance, and the count would have
        // nothing left to climb.
        const int from = Gems();
        setGems(CoinBalance::saturatingAdd(Gems(), gems));
        startRoutine(UpdateGemsText(gems, from));
    }
    if (SceneObject* p = shopPanel.get()) p->setActive(false);
}

// There is no floor at zero: taking 50 from 30 stores -20. A credit still counting goes on from
// the number shown here, capped at the lowered balance.
void Coin::DeductCoins(int coins) {
    setCoins(CoinBalance::saturatingSub(Coins(), coins));
    showCoins(Coins());
}

// onUpdate does not watch the gems, so the text has to be written here.
void Coin::DeductGems(int gems) {
    setGems(CoinBalance::saturatingSub(Gems(), gems));
    if (engine::UiText* t = gemText.get()) t->text = std::to_string(Gems());
}

// One step a frame, at the end of the frame; frames in which an advertisement holds the game do
// not count. Credits running side by side each add their steps to the shown number, and the
// last to end shows the kept balance, remainder of the steps included.
engine::Routine Coin::UpdateCoinText(int coins, int from) {
    const auto [step, count] = creditSteps(coins);
    // Only the first of several overlapping credits sets the starting number; a later one adds its
    // steps to the count already under way instead of throwing it back.
    if (creditsRunning_++ == 0) shownCoins_ = from;
    for (int i = 0; i < count; ++i) {
        do co_await engine::endOfFrame();
        while (time().held);
        // The balance is read again at each step, so a deduction made during the count lowers the
        // cap and the text does not climb past what is stored.
        showCoins(std::min(CoinBalance::saturatingAdd(shownCoins_, step), Coins()));
    }
    if (count == 0) co_await engine::endOfFrame();
    // Brings in what the steps left out: 1050 added to 200 counts ten steps of 100 up to 1200, and
    // this line then shows 1250.
    if (--creditsRunning_ == 0) showCoins(Coins());
}

// The running number is a local here, not a member as for the coins. Each step is capped at the
// stored gems, and the closing write shows that balance with the remainder included.
engine::Routine Coin::UpdateGemsText(int gems, int from) {
    const auto [step, count] = creditSteps(gems);
    int shown = from;
    for (int i = 0; i < count; ++i) {
        do co_await engine::endOfFrame();
        while (time().held);
        shown = std::min(CoinBalance::saturatingAdd(shown, step), Gems());
        if (engine::UiText* t = gemText.get()) t->text = std::to_string(shown);
    }
    if (engine::UiText* t = gemText.get()) t->text = std::to_string(Gems());
}

// ---- fly-to-the-bar ------------------------------------------------------------------------
// Image i leaves 0.1·i s after the call, gathers at its parent's origin 0.3 s later while it
// grows, and reaches the bar 0.5 s after that.

namespace {

// Sets a kept tween argument in place (a text keeps its storage). Found by a walk: a search by
// key would build a key string, and the long ones take memory.
engine::TweenValue& arg(engine::TweenArgs& args, std::string_view key) {
    for (auto& [name, value] : args)
        if (name == key) return value;
    return args[std::string(key)];
}
void setArg(engine::TweenArgs& args, std::string_view key, engine::TweenValue value) {
    arg(args, key) = std::move(value);
}
// The entry must already hold a std::string, since std::get throws on any other type; that is why
// flyGather_ and flyToBar_ start out with an empty text under "oncomplete".
void setArg(engine::TweenArgs& args, std::string_view key, const char* text) {
    auto& s = std::get<std::string>(arg(args, key));
    if (s != text) s = text;
}

}  // namespace

// The callback and its target are the same for the whole flight and are set once; the delay and
// the image passed to the callback change per child. With ten images the last leaves after 0.9 s
// and reaches the bar 1.7 s after the call.
void Coin::flyAll(SceneObject* parent, const char* onArrive) {
    if (!parent) return;
    float delay = 0;
    setArg(flyGather_, "oncomplete", onArrive);
    setArg(flyGather_, "oncompletetarget", &object());
    for (SceneObject* c : parent->transform().children()) {
        // sendHome switched the image off at the end of its previous flight.
        c->setActive(true);
        setArg(flyGrow_, "delay", delay);
        engine::scaleTo(*c, flyGrow_);
        setArg(flyGather_, "delay", delay);
        setArg(flyGather_, "oncompleteparams", c);
        engine::moveTo(*c, flyGather_);
        delay += 0.1f;
    }
}

// The text is the name under which reflect registers the method, so a rename has to change both.
void Coin::CoinsAnimation() { flyAll(animatedCoins.get(), "MoveToCoinBar"); }
void Coin::GemssAnimation() { flyAll(animatedGems.get(), "MoveToGemBar"); }

// The second leg of a flight, in world space. The bar's position is read now rather than when the
// flight began, so a bar that has moved in between is still met.
void Coin::flyToBar(SceneObject* image, SceneObject* bar, const char* onArrive) {
    if (!image || !bar) return;
    setArg(flyToBar_, "position", bar->transform().position());
    setArg(flyToBar_, "oncomplete", onArrive);
    setArg(flyToBar_, "oncompletetarget", &object());
    setArg(flyToBar_, "oncompleteparams", image);
    engine::moveTo(*image, flyToBar_);
}

void Coin::MoveToCoinBar(SceneObject* coin) { flyToBar(coin, coinBar.get(), "ResetCoinPosition"); }
void Coin::MoveToGemBar(SceneObject* Gem) { flyToBar(Gem, gemBar.get(), "ResetGemPosition"); }

// The image's place among its siblings is the index into `homes`, so the children must keep the
// order they had when the homes were recorded. An image beyond the end of the list is not moved,
// but it is switched off like the others.
void Coin::sendHome(SceneObject* image, const std::vector<Vec3>& homes) {
    if (!image) return;
    if (SceneObject* parent = image->transform().parent()) {
        const auto& siblings = parent->transform().children();
        for (size_t k = 0; k < siblings.size(); ++k)
            if (siblings[k] == image && k < homes.size()) image->transform().setPosition(homes[k]);
    }
    image->setActive(false);
}

void Coin::ResetCoinPosition(SceneObject* coin) { sendHome(coin, coinPositions); }
void Coin::ResetGemPosition(SceneObject* Gem) { sendHome(Gem, gemPositions); }

// An image that reached the bar shrinks away, then `sendBack` puts it home for the next flight.
void Coin::shrinkThenSendBack(SceneObject* image, const std::string& sendBack) {
    if (!image) return;
    // The image goes home at scale 0; flyGrow_ brings it back to full size in the next flight.
    engine::scaleTo(*image, {{"scale", Vec3{0, 0, 0}},
                             {"time", 0.1f},
                             {"islocal", true},
                             {"easetype", std::string("easeOutBounce")},
                             {"oncomplete", sendBack},
                             {"oncompletetarget", &object()},
                             {"oncompleteparams", image}});
}

void Coin::OnCompleteMoveFrom(SceneObject* coin) { shrinkThenSendBack(coin, "ResetCoinPosition"); }
void Coin::OnCompleteMoveFromGem(SceneObject* Gem) { shrinkThenSendBack(Gem, "ResetGemPosition"); }

// Only the alpha changes and the object stays active, so the wallet keeps following the balance
// while hidden.
void Coin::HideCoins() {
    if (auto* g = object().getComponent<engine::CanvasGroup>()) g->alpha = 0;
}
void Coin::ShowCoins() {
    if (auto* g = object().getComponent<engine::CanvasGroup>()) g->alpha = 1;
}

// ---- shop panel and rewards ----------------------------------------------------------------

bool Coin::inviteDue(const char* key) {
    engine::Store& store = runtime().system<engine::Store>();
    const engine::LocalDateTime now = engine::LocalDateTime::now();
    // Two days back is past the one-day wait, so a button that was never claimed, or whose stored
    // time cannot be parsed, is due at once.
    const engine::LocalDateTime absent = now.addDays(-2);
    const std::string text = store.getString(key, absent.toString());
    engine::LocalDateTime last = engine::LocalDateTime::parse(text).value_or(absent);
    // A claim cannot lie ahead (a clock set back, an edited file): it counts as made now, and is
    // kept so, or the button would wait for that far-off day.
    if (last > now) {
        last = now;
        store.setString(key, now.toString());
    }
    // Counts a full day from the claim, not a change of date: a claim at 18:00 is due again at
    // 18:00 the next day, that moment included.
    return last.addDays(1) <= now;
}

// Acts as a toggle: a call while the panel is active closes it.
void Coin::ShowShopPanel() {
    SceneObject* panel = shopPanel.get();
    if (!panel) return;
    if (panel->activeSelf()) {
        HideShopPanel();
        return;
    }
    if (engine::UiText* a = alertText.get()) a->transform().setLocalScale({0, 0, 0});
    panel->setActive(true);
    if (!panel->transform().children().empty()) {
        SceneObject* body = panel->transform().children().front();
        // Starts the body at half size, the size to which HideShopPanel shrinks it, so that the
        // tween has something to grow from.
        body->transform().setLocalScale({0.5f, 0.5f, 0.5f});
        engine::scaleTo(*body, {{"time", 0.35f}, {"scale", Vec3{1, 1, 1}}, {"easetype", std::string("easeOutBack")}});
    }
    // Judged as the panel opens; a button that falls due while the panel stays open appears at the
    // next opening.
    if (SceneObject* b = inviteBtn.get()) b->setActive(inviteDue(StoredKeys::InviteTime.name));
    if (SceneObject* b = facebookInviteBtn.get()) b->setActive(inviteDue(StoredKeys::facebookInviteTime.name));
}

// The panel itself stays active until the shrink ends 0.3 s later and calls deactivePanel;
// switching it off here would hide the animation.
void Coin::HideShopPanel() {
    SceneObject* panel = shopPanel.get();
    if (!panel || panel->transform().children().empty()) return;
    engine::scaleTo(*panel->transform().children().front(), {{"scale", Vec3{0.5f, 0.5f, 0.5f}},
                                                             {"time", 0.3f},
                                                             {"oncomplete", std::string("deactivePanel")},
                                                             {"oncompletetarget", &object()},
                                                             {"easetype", std::string("easeInBack")}});
}

void Coin::deactivePanel() {
    if (SceneObject* p = shopPanel.get()) p->setActive(false);
}

// The offer identifier moves up by one with each claim and stays at INT_MAX once it gets there.
void Coin::claimReward() {
    AddCoins(50);
    setDownloadOfferIdentifier(
        runtime().system<engine::Store>(),
        CoinBalance::saturatingAdd(downloadOfferIdentifier(runtime().system<engine::Store>()), 1));
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::downloadTime,
                      engine::LocalDateTime::now().toString());
    if (SceneObject* b = downloadBtn.get())
        if (SceneObject* parent = b->transform().parent()) parent->setActive(false);
}

// The time stored here starts the wait that inviteDue measures. The button is hidden directly
// because the panel is open and would not judge it again until it is reopened.
void Coin::InviteReward() {
    AddCoins(30);
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::InviteTime,
                      engine::LocalDateTime::now().toString());
    if (SceneObject* b = inviteBtn.get()) b->setActive(false);
}

void Coin::facebookInviteReward() {
    AddCoins(40);
    StoredKeys::write(runtime().system<engine::Store>(), StoredKeys::facebookInviteTime,
                      engine::LocalDateTime::now().toString());
    if (SceneObject* b = facebookInviteBtn.get()) b->setActive(false);
}

void Coin::RewardEarned(bool isdone) {
    log().error(isdone ? "True" : "False");
    log().error("0900");
    if (isdone) AddCoins(20);
}

// Takes the same path as any other credit, so the bought coins are stored and saved before the
// display starts to count.
void Coin::OnCompletePurchase(int coins) { AddCoins(coins); }

// ---- alert ---------------------------------------------------------------------------------

void Coin::ShowAlert(const std::string& message) {
    if (engine::UiText* a = alertText.get()) {
        a->text = message;
        a->transform().setLocalScale({1, 1, 1});
    }
    // Called by name after one second, which is why the private HideAlert is registered in
    // reflect.
    invoke("HideAlert", 1);
}

void Coin::HideAlert() {
    if (engine::UiText* a = alertText.get()) a->transform().setLocalScale({0, 0, 0});
}

// The method names must match the texts given to the tweens and to invoke, such as
// "ResetGemPosition" or "deactivePanel"; private methods used that way need an entry too.
void Coin::reflect(engine::TypeBuilder<Coin>& t) {
    t.field("icon", &Coin::icon)
        .field("coinText", &Coin::coinText)
        .field("gemText", &Coin::gemText)
        .field("coinImage", &Coin::coinImage)
        .field("animatedCoins", &Coin::animatedCoins)
        .field("animatedGems", &Coin::animatedGems)
        .field("coinBar", &Coin::coinBar)
        .field("gemBar", &Coin::gemBar)
        .field("shopPanel", &Coin::shopPanel)
        .field("inviteBtn", &Coin::inviteBtn)
        .field("facebookInviteBtn", &Coin::facebookInviteBtn)
        .field("downloadBtn", &Coin::downloadBtn)
        .field("Onadpos", &Coin::Onadpos)
        .field("OffAdPos", &Coin::OffAdPos)
        .field("coinspanel", &Coin::coinspanel)
        .field("gemspanel", &Coin::gemspanel)
        .field("claimBtn", &Coin::claimBtn)
        .field("downloadAppName", &Coin::downloadAppName)
        .field("downloadAppIcon", &Coin::downloadAppIcon)
        .field("alertText", &Coin::alertText)
        .field("coinPositions", &Coin::coinPositions)
        .field("gemPositions", &Coin::gemPositions)
        .property("Coins", [](const Coin& c) { return c.Coins(); })
        .property("Gems", [](const Coin& c) { return c.Gems(); })
        .method("AddCoins", &Coin::AddCoins)
        .method("DeductCoins", &Coin::DeductCoins)
        .method("AddGems", &Coin::AddGems)
        .method("DeductGems", &Coin::DeductGems)
        .method("CoinsAnimation", &Coin::CoinsAnimation)
        .method("GemssAnimation", &Coin::GemssAnimation)
        .method("MoveToCoinBar", &Coin::MoveToCoinBar)
        .method("MoveToGemBar", &Coin::MoveToGemBar)
        .method("ResetCoinPosition", &Coin::ResetCoinPosition)
        .method("ResetGemPosition", &Coin::ResetGemPosition)
        .method("OnCompleteMoveFrom", &Coin::OnCompleteMoveFrom)
        .method("OnCompleteMoveFromGem", &Coin::OnCompleteMoveFromGem)
        .method("GetCoinPositions", &Coin::GetCoinPositions)
        .method("HideCoins", &Coin::HideCoins)
        .method("ShowCoins", &Coin::ShowCoins)
        .method("ShowShopPanel", &Coin::ShowShopPanel)
        .method("HideShopPanel", &Coin::HideShopPanel)
        .method("deactivePanel", &Coin::deactivePanel)
        .method("claimReward", &Coin::claimReward)
        .method("InviteReward", &Coin::InviteReward)
        .method("facebookInviteReward", &Coin::facebookInviteReward)
        .method("WatchAd", &Coin::WatchAd)
        .method("RewardEarned", &Coin::RewardEarned)
        .method("OnCompletePurchase", &Coin::OnCompletePurchase)
        .method("HideAlert", &Coin::HideAlert);
}
