/*
 * Lets menus be worked from the keyboard: arrows move a highlight between usable buttons, the
 * confirm keys press the highlighted one, and Escape presses a back button. Each frame a stale
 * highlight is dropped first and the keys are handled after it. The usable buttons and their
 * positions are looked up at each arrow press, so nothing needs rebuilding when panels open or
 * close.
 */
#include "Scripts/MenuKeys.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <limits>

void MenuKeys::reflect(engine::TypeBuilder<MenuKeys>& t) {
    t.field("backButtons", &MenuKeys::backButtons).field("firstButtons", &MenuKeys::firstButtons).field("navigate", &MenuKeys::navigate);
}

namespace {
engine::Vec2 centreOf(const engine::UiButton& b) {
    const auto* rect = b.object().getComponent<engine::UiRect>();
    if (!rect) return {0, 0};
    const engine::Rect r = rect->screenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}
} // namespace

std::vector<engine::UiButton*> MenuKeys::usableButtons() const {
    std::vector<engine::UiButton*> out;
    for (engine::UiButton* b : runtime().componentsOfType<engine::UiButton>())
        if (b->isActiveAndEnabled() && b->canInteract()) out.push_back(b);
    return out;
}

// Clears the old highlight before setting the new one, so passing the button already in focus
// leaves it highlighted, and null just clears.
void MenuKeys::setFocus(engine::UiButton* b) {
    if (engine::UiButton* old = focus_.get()) old->highlighted = false;
    focus_ = b;
    if (b) b->highlighted = true;
}

// The nearest usable button whose centre lies in the arrow's direction, distance across the
// direction counting double so that a button in line wins over one off to the side.
void MenuKeys::moveFocus(float dx, float dy) {
    const std::vector<engine::UiButton*> buttons = usableButtons();
    if (buttons.empty()) return;
    engine::UiButton* current = focus_.get();
    if (!current || !current->isActiveAndEnabled() || !current->canInteract()) {
        // The first key press highlights the screen's main choice, not whatever came first.
        engine::UiButton* first = buttons.front();
        for (const auto& ref : firstButtons)
            if (engine::UiButton* b = ref.get(); b && std::find(buttons.begin(), buttons.end(), b) != buttons.end()) {
                first = b;
                break;
            }
        setFocus(first);
        return;
    }
    const engine::Vec2 from = centreOf(*current);
    engine::UiButton* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (engine::UiButton* b : buttons) {
        if (b == current) continue;
        const engine::Vec2 d = centreOf(*b) - from;
        const float along = d.x * dx + d.y * dy;
        // Needs more than one unit of progress, so buttons in the same column are not candidates
        // for Left or Right.
        if (along <= 1) continue;
        const float across = std::abs(d.x * dy - d.y * dx);
        // For Right (1, 0), a button offset by (100, 0) scores 100, while one at (60, 30) scores
        // 60 + 2 * 30 = 120, so the one in line wins.
        const float score = along + 2 * across;
        if (score < bestScore) bestScore = score, best = b;
    }
    if (best) setFocus(best);
}

void MenuKeys::onUpdate() {
    engine::Input& in = runtime().system<engine::Input>();
    // A highlight left on a button that went away moves on with the next key.
    if (engine::UiButton* f = focus_.get(); f && (!f->isActiveAndEnabled() || !f->canInteract())) setFocus(nullptr);
    if (navigate) navigateByKeys(in);
    if (in.getKeyDown("Escape")) {
        // The list order is the priority: the first usable entry is pressed and the rest are left
        // alone, so one Escape takes one step back.
        for (const auto& ref : backButtons)
            if (engine::UiButton* b = ref.get(); b && b->isActiveAndEnabled() && b->canInteract()) {
                b->press();
                break;
            }
    }
}

void MenuKeys::navigateByKeys(engine::Input& in) {
    if (in.getKeyDown("Left")) moveFocus(-1, 0);
    if (in.getKeyDown("Right")) moveFocus(1, 0);
    if (in.getKeyDown("Up")) moveFocus(0, 1);
    if (in.getKeyDown("Down")) moveFocus(0, -1);
    if (in.getKeyDown("Return") || in.getKeyDown("Keypad Enter") || in.getKeyDown("Space")) {
        if (engine::UiButton* f = focus_.get(); f && f->canInteract()) f->press();
    }
}
