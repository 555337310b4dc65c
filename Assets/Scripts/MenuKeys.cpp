/*
 * Runs a screen's keyboard and gamepad focus once per frame. onUpdate first adopts a focus the UI
 * system has moved, then updates the stack of open panels, picks the scope in which keys act,
 * settles the focus inside it, and only then reads keys for moving, pressing, going back and
 * hotkeys. That order matters, since the scope is taken from the stack and the keys act on the
 * settled focus. A focus to be given back, after a panel or a modal canvas closes, waits in
 * wanted_ until keepFocus finds it among the scope's candidates.
 */
#include "Scripts/MenuKeys.h"

#include "Scripts/ControlsPage.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/math/Numbers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

void MenuKeys::reflect(engine::TypeBuilder<MenuKeys>& t) {
    t.field("panels", &MenuKeys::panels)
        .field("panelBack", &MenuKeys::panelBack)
        .field("rootBack", &MenuKeys::rootBack)
        .field("firstFocus", &MenuKeys::firstFocus)
        .field("navigateRoot", &MenuKeys::navigateRoot)
        .field("backKeys", &MenuKeys::backKeys)
        .field("popKeys", &MenuKeys::popKeys)
        .field("hotkeys", &MenuKeys::hotkeys)
        .field("hotkeyButtons", &MenuKeys::hotkeyButtons);
}

namespace {

constexpr float kSliderStep = 0.1f;  // of the slider's range per key press

// The root counts as inside itself, so a panel object that carries a control of its own belongs to
// that panel.
bool inside(const engine::SceneObject& o, const engine::SceneObject& root) {
    return &o == &root || o.transform().isChildOf(root);
}

engine::Rect rectOf(const engine::SceneObject& o) {
    const auto* r = o.getComponent<engine::UiRect>();
    return r ? r->screenRect() : engine::Rect{};
}

}  // namespace

// An entry whose object is gone is skipped, so the result can be shorter than open_.
std::vector<engine::SceneObject*> MenuKeys::openPanels() const {
    std::vector<engine::SceneObject*> out;
    for (const Open& o : open_)
        if (engine::SceneObject* p = panels[static_cast<size_t>(o.panel)].get()) out.push_back(p);
    return out;
}

// Decides whether the keys may land on an object: it must be active, laid out with a rect of some
// size, and carry an enabled button or slider that accepts input.
bool MenuKeys::usable(const engine::SceneObject* o) const {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* rect = o->getComponent<engine::UiRect>();
    if (!rect || !runtime().system<engine::UiSystem>().laidOut(*rect)) return false;
    const engine::Rect r = rect->screenRect();
    if (r.width <= 0 || r.height <= 0) return false;
    // A button that cannot interact stays reachable when it has a handler for disabled clicks. An
    // enabled button settles the answer alone; a slider on the same object is then not asked.
    if (const auto* b = o->getComponent<engine::UiButton>(); b && b->isActiveAndEnabled())
        return b->canInteract() || !b->onDisabledClick.empty();
    if (const auto* s = o->getComponent<engine::UiSlider>(); s && s->isActiveAndEnabled()) return s->canInteract();
    return false;
}

// Returns null for the screen itself. The flag is needed because a modal canvas and an open panel
// both come back as a plain object, yet differ in how back finds its button and how keyDown reads
// keys.
engine::SceneObject* MenuKeys::scope(bool& modal) const {
    modal = false;
    engine::SceneObject* top = nullptr;
    int order = 0;
    runtime().forEachComponentOfType<engine::Canvas>([&](engine::Canvas& c) {
        // Only a strictly higher sortOrder replaces the canvas found so far, so among equals the
        // first one visited stays.
        if (c.modal && c.isActiveAndEnabled() && (!top || c.sortOrder > order)) top = &c.object(), order = c.sortOrder;
    });
    // A modal canvas with nothing to press (an advertisement's clear backdrop in the moment after
    // its close) leaves the keys to the screen under it.
    if (top && !candidates(top).empty()) {
        modal = true;
        return top;
    }
    // trackPanels has run earlier in the same update and dropped closed or vanished panels, so the
    // last entry is the topmost one still open.
    return open_.empty() ? nullptr : panels[static_cast<size_t>(open_.back().panel)].get();
}

// Lists the usable buttons, then the usable sliders, of one scope. With a null scope that is the
// screen itself, so whatever lies inside a listed panel is left out.
std::vector<engine::SceneObject*> MenuKeys::candidates(engine::SceneObject* within) const {
    std::vector<engine::SceneObject*> out;
    auto consider = [&](engine::SceneObject& o) {
        // An object carrying both a button and a slider is met twice but listed once.
        if (std::find(out.begin(), out.end(), &o) != out.end() || !usable(&o)) return;
        if (within) {
            if (!inside(o, *within)) return;
        } else {
            for (const auto& p : panels)
                if (const engine::SceneObject* panel = p.get(); panel && inside(o, *panel)) return;
        }
        out.push_back(&o);
    };
    for (engine::UiButton* b : runtime().componentsOfType<engine::UiButton>()) consider(b->object());
    for (engine::UiSlider* s : runtime().componentsOfType<engine::UiSlider>()) consider(s->object());
    return out;
}

// Panels join the stack in the order they open and leave it when they close, whoever opened
// or closed them (a button, a key, the game's own code).
void MenuKeys::trackPanels() {
    // Walks backwards so that an erase does not shift the entries still to be visited.
    for (size_t i = open_.size(); i-- > 0;) {
        const engine::SceneObject* p = panels[static_cast<size_t>(open_[i].panel)].get();
        if (p && p->activeInHierarchy()) continue;
        // Only the top entry hands its focus back. If the two topmost panels close in one frame,
        // the upper is erased first, the lower is then the top, and its focusBelow replaces the
        // other: the focus returns to the control beneath both.
        if (i + 1 == open_.size()) wanted_ = open_[i].focusBelow;
        open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t i = 0; i < panels.size(); ++i) {
        engine::SceneObject* p = panels[i].get();
        if (!p || !p->activeInHierarchy()) continue;
        const bool known =
            std::any_of(open_.begin(), open_.end(), [&](const Open& o) { return o.panel == static_cast<int>(i); });
        if (known) continue;
        // focus_ still holds the control from before the panel opened, because keepFocus moves it
        // only later in the update. Panels first seen open in the same frame are stacked by index.
        open_.push_back(Open{static_cast<int>(i), focus_});
        // Opened together with closing the one above (a panel swapped for another): the focus
        // that panel gave back may belong to this one.
        if (engine::SceneObject* w = wanted_.get(); !w || !inside(*w, *p)) wanted_ = {};
    }
}

// Tries in turn the current focus, the one to give back, the nearest neighbour of a control that
// went away, the firstFocus list, and last the top left control.
void MenuKeys::keepFocus(engine::SceneObject* within, bool navigable) {
    if (!navigable) {
        // Clearing the focus also resets hadFocus_, so the next navigable scope does not start
        // from an old position.
        setFocus(nullptr);
        return;
    }
    const std::vector<engine::SceneObject*> options = candidates(within);
    auto offered = [&](const engine::SceneObject* o) {
        return o && std::find(options.begin(), options.end(), o) != options.end();
    };
    engine::SceneObject* current = focus_.get();
    // Compared before lastScope_ is overwritten, and that happens ahead of the early returns so
    // the next call sees this scope. On the root screen both are null at first; hadFocus_ keeps
    // that from passing for a lost control.
    const bool sameScope = lastScope_.get() == within;
    lastScope_ = engine::Ref<engine::SceneObject>(within);
    if (offered(current)) return;
    if (engine::SceneObject* w = wanted_.get(); offered(w)) {
        wanted_ = {};
        setFocus(w);
        return;
    }
    if (options.empty()) {
        setFocus(nullptr);
        return;
    }
    std::vector<engine::Rect> rects;
    for (const engine::SceneObject* o : options) rects.push_back(rectOf(*o));
    // The focused control went away in place (the last bike's ">" greyed): its nearest neighbour.
    if (sameScope && hadFocus_) {
        // Measured from the remembered centre, since the lost control may no longer have a rect.
        // From (300, 100), options centred at (340, 100) and (300, 200) are 40 and 100 away, so
        // the first wins. A bestD of -1 means nothing measured yet; a tie keeps the earlier
        // option.
        size_t best = 0;
        float bestD = -1;
        const engine::Vec2 at(lastRect_.x + lastRect_.width / 2, lastRect_.y + lastRect_.height / 2);
        for (size_t i = 0; i < rects.size(); ++i) {
            const engine::Vec2 c(rects[i].x + rects[i].width / 2, rects[i].y + rects[i].height / 2);
            const float d = glm::length(c - at);
            if (bestD < 0 || d < bestD) bestD = d, best = i;
        }
        setFocus(options[best]);
        return;
    }
    // The list's order is the order of preference. Entries outside the current scope are not among
    // the options and are passed over, so one list can serve several panels.
    for (const auto& ref : firstFocus)
        if (engine::SceneObject* f = ref.get(); offered(f)) {
            setFocus(f);
            return;
        }
    // The empty case has returned above, so there is at least one rect to choose from.
    setFocus(options[static_cast<size_t>(engine::topLeftmost(rects))]);
}

void MenuKeys::setFocus(engine::SceneObject* o) {
    engine::UiSystem& ui = runtime().system<engine::UiSystem>();
    hadFocus_ = o != nullptr;
    // Recorded while the control is there, for keepFocus to search from once it is gone.
    if (o) lastRect_ = rectOf(*o);
    // The UI system's focus may have drifted although focus_ has not changed; it is brought back
    // in line without another log line.
    if (focus_.get() == o) {
        if (ui.focus() != o) ui.setFocus(o);
        return;
    }
    focus_ = engine::Ref<engine::SceneObject>(o);
    ui.setFocus(o);
    if (o) log().info("menu: focus " + o->path());
}

// navigate, back and hotkeyPresses all press through here, so each is logged. The path is read
// before the press can change the scene.
void MenuKeys::press(engine::UiButton& b) {
    log().info("menu: press " + b.object().path());
    b.press();
}

// While the advertisement is the scope the keys reach its close button, past the hold that keeps
// them from the game.
bool MenuKeys::keyDown(const engine::Input& in, std::string_view name) const {
    // onUpdate stores the current frame's scope in wasModal_ before it reads any key, so this is
    // already the present state.
    return wasModal_ ? in.getKeyDownPastHold(name) : in.getKeyDown(name);
}

bool MenuKeys::anyDown(engine::Input& in, const std::vector<std::string>& keys) const {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return keyDown(in, k); });
}

void MenuKeys::moveFocus(engine::SceneObject* within, engine::Vec2 direction) {
    engine::SceneObject* current = focus_.get();
    if (!current) return;
    std::vector<engine::SceneObject*> options = candidates(within);
    // Removed so that the control cannot be its own neighbour, and before the rects are built so
    // that both lists share their indices.
    std::erase(options, current);
    std::vector<engine::Rect> rects;
    for (const engine::SceneObject* o : options) rects.push_back(rectOf(*o));
    const int next = engine::nearestInDirection(rectOf(*current), rects, direction);
    // A negative index means nothing lies that way, and the focus stays put.
    if (next >= 0) setFocus(options[static_cast<size_t>(next)]);
}

void MenuKeys::navigate(engine::Input& in, engine::SceneObject* within) {
    const bool left = keyDown(in, "Left") || keyDown(in, "Pad dpleft") || keyDown(in, "Pad stickleft");
    const bool right = keyDown(in, "Right") || keyDown(in, "Pad dpright") || keyDown(in, "Pad stickright");
    engine::SceneObject* current = focus_.get();
    engine::UiSlider* slider = current ? current->getComponent<engine::UiSlider>() : nullptr;
    if (slider && (left || right)) {
        // A slider takes left and right itself; up and down leave it.
        const float step = (slider->maxValue - slider->minValue) * kSliderStep * (right ? 1.0f : -1.0f);
        // Whole steps, so ten presses go from one end to the other whatever the start.
        const float steps =
            std::round((slider->value() - slider->minValue) / ((slider->maxValue - slider->minValue) * kSliderStep));
        // In a range of 0 to 1, a value of 0.33 is rounded to 3 steps; right then sets 0.4 and
        // left 0.2. With both pressed at once, right decides the sign.
        slider->setValue(slider->minValue + steps * (slider->maxValue - slider->minValue) * kSliderStep + step);
        log().info("menu: move " + current->path() + " to " + engine::formatGeneral(slider->value()));
    } else if (left) {
        moveFocus(within, {-1, 0});
    } else if (right) {
        moveFocus(within, {1, 0});
    }
    // Not part of the else chain above: a vertical press in the same frame moves on from wherever
    // a horizontal one landed. Up is positive y.
    if (keyDown(in, "Up") || keyDown(in, "Pad dpup") || keyDown(in, "Pad stickup")) moveFocus(within, {0, 1});
    if (keyDown(in, "Down") || keyDown(in, "Pad dpdown") || keyDown(in, "Pad stickdown")) moveFocus(within, {0, -1});
    if (keyDown(in, "Return") || keyDown(in, "Keypad Enter") || keyDown(in, "Space") || keyDown(in, "Pad a")) {
        // Read afresh, so a confirm in the same frame as a move presses the newly focused control.
        // A slider without a button ignores it.
        engine::SceneObject* f = focus_.get();
        if (engine::UiButton* b = f ? f->getComponent<engine::UiButton>() : nullptr; b && usable(f)) press(*b);
    }
}

// backKeys work in every scope, popKeys only where a panel or a modal canvas is up. True means a
// button was pressed, which makes onUpdate skip the hotkeys.
bool MenuKeys::back(engine::Input& in, engine::SceneObject* within, bool modal) {
    const bool backKey = anyDown(in, backKeys);
    if (!backKey && !(within && anyDown(in, popKeys))) return false;
    engine::UiButton* target = nullptr;
    if (modal) {
        // The advertisement's one button closes it.
        for (engine::SceneObject* o : candidates(within))
            if ((target = o->getComponent<engine::UiButton>())) break;
    } else if (within) {
        // A scope that is neither null nor modal came from open_, so back() has an entry.
        // panelBack may be shorter than panels; a panel without an entry does not answer the key.
        const size_t i = static_cast<size_t>(open_.back().panel);
        target = i < panelBack.size() ? panelBack[i].get() : nullptr;
    } else {
        target = rootBack.get();
    }
    // A hidden or unusable button leaves the key without effect, just as it could not be reached
    // by focus.
    if (!target || !usable(&target->object())) return false;
    press(*target);
    return true;
}

void MenuKeys::hotkeyPresses(engine::Input& in) {
    // The shorter list bounds the loop, and at most one button is pressed per frame, the lowest
    // index first.
    for (size_t i = 0; i < hotkeys.size() && i < hotkeyButtons.size(); ++i)
        if (engine::UiButton* b = hotkeyButtons[i].get(); b && in.getKeyDown(hotkeys[i]) && usable(&b->object())) {
            press(*b);
            return;
        }
}

// While a controls page is taking a key, that same key must not also move the focus or close the
// panel.
bool MenuKeys::keysCaptured() const {
    for (const ControlsPage* page : runtime().componentsOfType<ControlsPage>())
        if (page->isActiveAndEnabled() && page->capturingKeys()) return true;
    return false;
}

void MenuKeys::onUpdate() {
    engine::Input& in = runtime().system<engine::Input>();
    // A pointer pressed a control: the focus goes with it.
    if (engine::SceneObject* f = runtime().system<engine::UiSystem>().focus(); f && f != focus_.get() && usable(f))
        focus_ = engine::Ref<engine::SceneObject>(f);
    trackPanels();
    bool modal = false;
    engine::SceneObject* within = scope(modal);
    // An open panel or a modal canvas is navigated even where navigateRoot is off.
    const bool navigable = modal || within || navigateRoot;
    if (!modal) {
        // Coming back from an advertisement: the focus it covered.
        if (wasModal_) wanted_ = beforeModal_;
    } else if (!wasModal_) {
        // Saved on the first modal frame, before keepFocus moves the focus onto the canvas.
        beforeModal_ = focus_;
    }
    // Written after the tests above, which need the previous frame's value, and before any key is
    // read, as keyDown needs this frame's.
    wasModal_ = modal;
    keepFocus(within, navigable);
    // A key being taken for a control is not a menu key.
    if (keysCaptured()) return;
    if (navigable) navigate(in, within);
    if (back(in, within, modal)) return;
    // The scope was taken before any press, so a panel opened by one becomes the scope in the next
    // update.
    if (!modal && !within) hotkeyPresses(in);
}
