#include "Scripts/LeaderboardStatus.h"

#include "Scripts/GameManager.h"
#include "Scripts/Leaderboard.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiText.h"

// The panel shows before the ride that won it is sent (the same frame, later): what was sent
// before belongs to another ride.
void LeaderboardStatus::onEnable() {
    const Leaderboard* board = runtime().findSystem<Leaderboard>();
    seen_ = board ? board->submissions() : 0;
    if (engine::UiText* t = object().getComponent<engine::UiText>()) t->text.clear();
}

void LeaderboardStatus::onUpdate() {
    engine::UiText* t = object().getComponent<engine::UiText>();
    const Leaderboard* board = runtime().findSystem<Leaderboard>();
    const GameManager* gm = GameManager::instance(*this);
    if (!t || !board || !board->online() || !gm) return;
    if (board->submissions() <= seen_ || board->submittedLevel() != gm->level) return;
    const std::string says = "leaderboard: " + board->submissionText();
    if (t->text != says) t->text = says;
}
