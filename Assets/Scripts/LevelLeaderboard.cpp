/*
 * Redraws one level's online board every frame from what the Leaderboard system holds at that
 * moment. The arrows and the keyboard highlight only change level_; show() then requests that
 * level's board and turns its state into texts, so a reply that comes later appears without a
 * callback. Texts and active flags are written only when they differ.
 */
#include "Scripts/LevelLeaderboard.h"

#include "Scripts/Leaderboard.h"
#include "Scripts/LevelSelect.h"
#include "Scripts/MenuKeys.h"
#include "engine/core/Runtime.h"
#include "engine/math/Numbers.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"

#include <algorithm>

void LevelLeaderboard::reflect(engine::TypeBuilder<LevelLeaderboard>& t) {
    t.field("title", &LevelLeaderboard::title)
        .field("rows", &LevelLeaderboard::rows)
        .field("distances", &LevelLeaderboard::distances)
        .field("rank", &LevelLeaderboard::rank)
        .field("rival", &LevelLeaderboard::rival)
        .field("body", &LevelLeaderboard::body)
        .field("offline", &LevelLeaderboard::offline)
        .method("Previous", &LevelLeaderboard::Previous)
        .method("Next", &LevelLeaderboard::Next);
}

namespace {

void setActive(engine::SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

void setText(engine::Ref<engine::UiText>& t, const std::string& s) {
    if (engine::UiText* u = t.get(); u && u->text != s) u->text = s;
}

// A name of 15 characters becomes its first 13 and a dot, 14 in all; one of 14 stays whole.
std::string shortName(const std::string& name) { return name.size() > 14 ? name.substr(0, 13) + "." : name; }

}  // namespace

// 1 without a LevelSelect, but 0 for an empty button list, which is why the callers guard levels()
// - 1 with max.
int LevelLeaderboard::levels() const {
    const LevelSelect* select = object().getComponent<LevelSelect>();
    return select ? static_cast<int>(select->buttons.size()) : 1;
}

void LevelLeaderboard::onStart() {
    const LevelSelect* select = object().getComponent<LevelSelect>();
    // selectLevel equals the button count when every level is open, so it is held to the last
    // index: 10 buttons and a stored 10 give level 9.
    level_ = std::clamp(select ? select->selectLevel : 0, 0, std::max(levels() - 1, 0));
    show();
}

void LevelLeaderboard::Previous() {
    level_ = level_ > 0 ? level_ - 1 : std::max(levels() - 1, 0);
    show();
}

void LevelLeaderboard::Next() {
    level_ = level_ + 1 < levels() ? level_ + 1 : 0;
    show();
}

// A level button that gets the keyboard's highlight picks its level.
void LevelLeaderboard::followHighlight() {
    const MenuKeys* keys = object().getComponent<MenuKeys>();
    const LevelSelect* select = object().getComponent<LevelSelect>();
    engine::SceneObject* focused = keys ? keys->focused() : nullptr;
    // Acts only when the highlight moves, so a level picked with Previous or Next stays while the
    // highlight rests on the same button.
    if (!select || !focused || focused == followed_.get()) return;
    followed_ = focused;
    for (size_t i = 0; i < select->buttons.size(); ++i)
        if (select->buttons[i].get() == focused) level_ = static_cast<int>(i);
}

void LevelLeaderboard::onUpdate() {
    followHighlight();
    show();
}

void LevelLeaderboard::show() {
    Leaderboard* board = runtime().findSystem<Leaderboard>();
    const bool online = board && board->online();
    setActive(body.get(), online);
    setActive(offline.get(), !online);
    if (!online) return;
    setText(title, "LEVEL " + std::to_string(level_ + 1) + " ONLINE");
    board->requestBoard(level_);
    const LevelBoard& b = board->board(level_);
    // Slots past the end of the list are blanked, so a shorter board leaves no rows from the level
    // shown before.
    for (size_t i = 0; i < rows.size(); ++i)
        setText(rows[i], i < b.top.size() ? std::to_string(b.top[i].rank) + ". " + shortName(b.top[i].name) : "");
    for (size_t i = 0; i < distances.size(); ++i)
        setText(distances[i], i < b.top.size() ? engine::formatWhole(b.top[i].distance) : "");
    using State = LevelBoard::State;
    // A failed request with rows still held falls through to the rank texts below, and the held
    // rows stay on show.
    if (b.state == State::Failed && b.top.empty()) {
        setText(rank, "server unreachable");
    } else if (b.state == State::Loading || b.state == State::Offline) {
        setText(rank, "loading...");
    } else if (b.rank) {
        setText(rank, "you: rank " + std::to_string(*b.rank) + (b.total ? " of " + std::to_string(*b.total) : ""));
    } else {
        setText(rank, b.top.empty() ? "no verified rides yet" : "you: not ranked yet");
    }
    // With an error code exists() does not throw; a file system error counts as no ghost, and the
    // line names the rival only.
    std::error_code ec;
    const bool ghost = b.rival && std::filesystem::exists(board->rivalGhost(level_), ec);
    setText(rival, !b.rival ? ""
                   : ghost  ? "ghost: " + shortName(b.rival->name) + " rides with you"
                            : "rival: " + shortName(b.rival->name));
}
