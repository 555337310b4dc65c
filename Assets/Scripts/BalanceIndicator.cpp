/*
 * Maps the selected bike's pitch onto a bar that ends at its loop-over angle. Each late update
 * first derives the angles, which stay readable while the bar is hidden, then decides whether a
 * wheelie is on. During one, `place` lays out band and needle, and `lean` picks the hint's text
 * and colour.
 */
#include "Scripts/BalanceIndicator.h"

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/controlHub.h"

#include <algorithm>

void BalanceIndicator::reflect(engine::TypeBuilder<BalanceIndicator>& t) {
    t.field("content", &BalanceIndicator::content)
        .field("track", &BalanceIndicator::track)
        .field("band", &BalanceIndicator::band)
        .field("needle", &BalanceIndicator::needle)
        .field("hint", &BalanceIndicator::hint)
        .field("balanceFraction", &BalanceIndicator::balanceFraction)
        .field("bandFraction", &BalanceIndicator::bandFraction)
        .field("pitch", &BalanceIndicator::pitch)
        .field("balance", &BalanceIndicator::balance)
        .field("loopAngle", &BalanceIndicator::loopAngle)
        .field("lean", &BalanceIndicator::lean);
}

// Looks the selection up on each call; a missing manager or an index outside `Player` gives null,
// and the update then changes nothing.
BikeController* BalanceIndicator::bike() {
    GameManager* gm = GameManager::instance(*this);
    const int i = GameConstant::of(*this).Bikeselection;
    if (!gm || i < 0 || i >= static_cast<int>(gm->Player.size())) return nullptr;
    return bike_.of(gm->Player[static_cast<size_t>(i)].get());
}

void BalanceIndicator::onStart() {
    if (engine::SceneObject* hubObject = find("gameScenario")) outsideControls = hubObject->getComponent<controlHub>();
    if (engine::SceneObject* c = content.get()) c->setActive(false);
}

// Lays `piece` over the track from one nose-up angle to another (the same angle twice: a mark).
void BalanceIndicator::place(engine::UiRect& piece, float fromDeg, float toDeg) const {
    const engine::UiRect* t = track.get();
    if (!t || loopAngle <= 0) return;
    const float width = t->sizeDelta.get().x;
    // On a track 300 wide with a loop angle of 60, a band from 22.2 to 43.8 degrees runs from x
    // 111 to 219: width 108, centred at 165. Angles beyond either end stick to it.
    auto x = [&](float deg) { return std::clamp(deg / loopAngle, 0.0f, 1.0f) * width; };
    piece.anchorMin = piece.anchorMax = {0, 0.5f};
    const float a = x(fromDeg), b = x(toDeg);
    if (fromDeg != toDeg) piece.sizeDelta = engine::Vec2(b - a, piece.sizeDelta.get().y);
    piece.setAnchoredPosition({fromDeg != toDeg ? (a + b) / 2 : a, piece.anchoredPosition.get().y});
}

void BalanceIndicator::onLateUpdate() {
    BikeController* b = bike();
    engine::SceneObject* shown = content.get();
    if (!b || !shown) return;
    const float p = b->transform().localEulerAngles().x;
    // Euler angles run from 0 to 360 and nose-up lies just below 360: 330 becomes 30, while 10,
    // nose down, becomes -10.
    pitch = p > 180 ? 360 - p : -p;
    loopAngle = 360 - b->crashAngle04;
    // With `crashAngle04` at 300 the loop angle is 60, the balance point 33 and the half width
    // 10.8, so a pitch of 50 lies above the band and gives a `lean` of 1.
    balance = loopAngle * balanceFraction;
    const float half = loopAngle * bandFraction;
    const controlHub* hub = outsideControls.get();
    const bool wheelieKey = hub && hub->Vertical > 0.9f;
    // A stopped ride (pause, success, failure) shows its panel, not the balance.
    const bool riding = time().timeScale > 0;
    // The pitch test keeps a level or nose-down bike with its front wheel off the ground from
    // counting as a wheelie.
    const bool wheelie = riding && !b->crashed && (wheelieKey || (b->isFrontWheelInAir && pitch > 1));
    if (shown->activeSelf() != wheelie) shown->setActive(wheelie);
    if (!wheelie) {
        lean = 0;
        return;
    }
    lean = pitch > balance + half ? 1 : pitch < balance - half ? -1 : 0;
    if (engine::UiRect* r = band.get()) place(*r, balance - half, balance + half);
    if (engine::UiRect* r = needle.get()) place(*r, pitch, pitch);
    if (engine::UiText* h = hint.get()) {
        // Green in the band, amber below it, red above it towards the loop.
        h->text = lean > 0 ? kTooHigh : lean < 0 ? kTooLow : kInBand;
        h->color = lean > 0   ? engine::Color{1, 0.3f, 0.2f, 1}
                   : lean < 0 ? engine::Color{1, 0.8f, 0.2f, 1}
                              : engine::Color{0.3f, 1, 0.4f, 1};
    }
}
