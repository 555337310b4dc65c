#pragma once
// Says why a level button does nothing: a click on a locked level shows "Win level N first"
// (N the level before it) for a few seconds under the title.
#include "engine/core/Registry.h"

namespace engine {
class UiText;
}

class LockedLevelHint : public engine::Component {
    WHEELIE_COMPONENT(LockedLevelHint)
public:
    engine::Ref<engine::UiText> note;
    float seconds = 2.5f;  // how long the note stays

    void onStart() override;
    void onUpdate() override;
    // `level` is the locked level's index.
    void Show(int level);

    static void reflect(engine::TypeBuilder<LockedLevelHint>& t);

private:
    // Counted in unscaled time: a menu reached from a paused ride runs with the time scale at 0.
    float left_ = 0;
};
