/*
 * Keeps the longest distance of each level in the store and shows it during a level ride. Each
 * late update follows GameManager: a changed level resets the ride, a running timer raises
 * reached_, and an endedDistance of 0 or more closes the ride and offers its result. onDestroy
 * offers what a ride left unfinished had reached.
 */
#include "Scripts/PersonalBest.h"

#include "Scripts/GameManager.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/Runtime.h"
#include "engine/math/Numbers.h"
#include "engine/store/Store.h"
#include "engine/ui/UiText.h"

#include <algorithm>

namespace PersonalBest {

// Asking for the key first tells a level without a best from one with a stored value of 0.
std::optional<float> read(const engine::Store& store, int level) {
    const std::string key = StoredKeys::bestDistance(level);
    if (!store.hasKey(key)) return std::nullopt;
    return store.getFloat(key);
}

// The negated comparison turns away NaN as well as short distances. A tie is no new best: 120
// against a stored 120 returns false and writes nothing.
bool offer(engine::Store& store, int level, float distance) {
    // A distance that shows as 0 is no best to keep.
    if (!(distance >= kLeast) || level < 0) return false;
    const std::optional<float> best = read(store, level);
    if (best && distance <= *best) return false;
    store.setFloat(StoredKeys::bestDistance(level), distance);
    return true;
}

std::string text(std::optional<float> best) { return best ? "BEST " + engine::formatWhole(*best) : "BEST -"; }

}  // namespace PersonalBest

void BestDisplay::reflect(engine::TypeBuilder<BestDisplay>& t) {
    t.field("hudBest", &BestDisplay::hudBest)
        .field("successNewBest", &BestDisplay::successNewBest)
        .field("failureNewBest", &BestDisplay::failureNewBest)
        .field("newBestLevel", &BestDisplay::newBestLevel);
}

namespace {

bool levelMode(const engine::Store& store) { return StoredKeys::read(store, StoredKeys::Levelmode) == 1; }

void show(engine::UiText* t, bool on, const std::string& text = {}) {
    if (!t) return;
    if (on) t->text = text;
    t->object().setActive(on);
}

}  // namespace

void BestDisplay::onStart() {
    show(successNewBest.get(), false);
    show(failureNewBest.get(), false);
    // Free ride has no target, and so no best beside it.
    if (engine::UiText* t = hudBest.get())
        if (engine::SceneObject* box = t->object().transform().parent())
            box->setActive(levelMode(runtime().system<engine::Store>()));
}

void BestDisplay::refresh(int level) {
    if (engine::UiText* t = hudBest.get())
        t->text = PersonalBest::text(PersonalBest::read(runtime().system<engine::Store>(), level));
}

void BestDisplay::onLateUpdate() {
    // Cleared at the top of each late update, so a level set further down can be read only until
    // the next one.
    newBestLevel = -1;
    GameManager* gm = GameManager::instance(*this);
    if (!gm || !levelMode(runtime().system<engine::Store>())) return;
    // level_ starts at -1, so the first ride on level 0 or above counts as a change and fills the
    // display.
    if (gm->level != level_) {
        level_ = gm->level;
        reached_ = 0;
        show(successNewBest.get(), false);
        show(failureNewBest.get(), false);
        refresh(level_);
    }
    if (gm->timerRunning()) reached_ = std::max(reached_, gm->distanceSave);
    if (gm->endedDistance < 0) return;
    // The larger of the two counts: a ride that reached 130 and ended at 125 is offered as 130.
    const float distance = std::max(reached_, gm->endedDistance);
    // Marks the end as handled, or the next frame would end the ride again. Clearing reached_
    // likewise keeps onDestroy from offering a finished ride.
    gm->endedDistance = -1;
    reached_ = 0;
    engine::Store& store = runtime().system<engine::Store>();
    // Read before offer overwrites it, to know whether there was an earlier best.
    const std::optional<float> before = PersonalBest::read(store, level_);
    if (PersonalBest::offer(store, level_, distance)) {
        newBestLevel = level_;
        // "NEW BEST" only over a best there was to beat, and with the value every place shows.
        if (before) {
            // offer has just stored a value, so the optional read back here is not empty.
            const std::string says = "NEW BEST! " + engine::formatWhole(*PersonalBest::read(store, level_));
            show(successNewBest.get(), true, says);
            show(failureNewBest.get(), true, says);
        }
        log().info("new best on level " + std::to_string(level_) + ": " + engine::formatGeneral(distance));
    }
    // Runs whether or not the best changed, so the display matches the store after every ended
    // ride.
    refresh(level_);
}

void BestDisplay::onDestroy() {
    // A ride left by restart or home still counts for the best.
    if (level_ >= 0 && reached_ > 0 && PersonalBest::offer(runtime().system<engine::Store>(), level_, reached_))
        log().info("new best on level " + std::to_string(level_) + ": " + engine::formatGeneral(reached_));
}
