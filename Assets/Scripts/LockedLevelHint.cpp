/*
 * Show writes the note and starts a countdown, and onUpdate clears the note when that runs out.
 */
#include "Scripts/LockedLevelHint.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiText.h"

#include <string>

void LockedLevelHint::reflect(engine::TypeBuilder<LockedLevelHint>& t) {
    t.field("note", &LockedLevelHint::note)
        .field("seconds", &LockedLevelHint::seconds)
        .method("Show", &LockedLevelHint::Show);
}

void LockedLevelHint::onStart() {
    if (engine::UiText* t = note.get()) t->text.clear();
}

void LockedLevelHint::Show(int level) {
    engine::UiText* t = note.get();
    // The first level has none before it, so index 0 shows nothing; index 3, the button numbered
    // 4, gives "Win level 3 first".
    if (!t || level < 1) return;
    // Level numbers on the buttons start at 1: index i needs the level numbered i won.
    t->text = "Win level " + std::to_string(level) + " first";
    left_ = seconds;
}

void LockedLevelHint::onUpdate() {
    // At 0 or below no note is showing, so the text is cleared once, on the frame the count runs
    // out.
    if (left_ <= 0) return;
    left_ -= runtime().time().unscaledDeltaTime;
    if (left_ <= 0)
        if (engine::UiText* t = note.get()) t->text.clear();
}
