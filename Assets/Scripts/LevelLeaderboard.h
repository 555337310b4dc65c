#pragma once
// The level selection's online board: a level's top 10, the player's rank and the rival just
// above them, whose ghost then rides along in that level. It shows the level whose button has
// the keyboard's highlight, else the highest unlocked one; < and > browse. Without a leaderboard
// server only a quiet "offline" line shows. Sits beside `LevelSelect` and `MenuKeys`.
#include "engine/core/Registry.h"

#include <string>
#include <vector>

namespace engine {
class UiButton;
class UiText;
}  // namespace engine

class LevelLeaderboard : public engine::Component {
    WHEELIE_COMPONENT(LevelLeaderboard)
public:
    engine::Ref<engine::UiText> title;
    std::vector<engine::Ref<engine::UiText>> rows;       // top 10, best first: rank and name
    std::vector<engine::Ref<engine::UiText>> distances;  // beside them
    engine::Ref<engine::UiText> rank;                    // the player's
    engine::Ref<engine::UiText> rival;
    engine::Ref<engine::SceneObject> body;     // all of the above: shown with a server
    engine::Ref<engine::SceneObject> offline;  // shown without one

    void onStart() override;
    void onUpdate() override;

    void Previous();
    void Next();
    int level() const { return level_; }

    static void reflect(engine::TypeBuilder<LevelLeaderboard>& t);

private:
    int levels() const;
    void followHighlight();
    void show();
    int level_ = 0;
    engine::Ref<engine::SceneObject> followed_;  // the highlighted control last followed
};
