/*
 * Lets the player give a game key another physical key. Rebind stores the chosen row in waiting_,
 * onUpdate polls the input system until a key or a cancel arrives, and refresh rebuilds the labels
 * from the bindings. The bindings themselves live in the input system; this page holds only which
 * row waits and the frames in which it asked and took a key.
 */
#include "Scripts/ControlsPage.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UiText.h"

void ControlsPage::reflect(engine::TypeBuilder<ControlsPage>& t) {
    t.field("gameKeys", &ControlsPage::gameKeys)
        .field("captions", &ControlsPage::captions)
        .field("rowTexts", &ControlsPage::rowTexts)
        .field("prompt", &ControlsPage::prompt)
        .method("Show", &ControlsPage::Show)
        .method("Hide", &ControlsPage::Hide)
        .method("Rebind", &ControlsPage::Rebind)
        .method("ResetKeys", &ControlsPage::ResetKeys);
}

void ControlsPage::onEnable() {
    waiting_ = -1;
    refresh();
}

void ControlsPage::Show() { object().setActive(true); }

void ControlsPage::Hide() {
    waiting_ = -1;
    object().setActive(false);
}

void ControlsPage::refresh() {
    const engine::KeyBindings& b = runtime().system<engine::Input>().bindings();
    for (size_t i = 0; i < rowTexts.size() && i < gameKeys.size(); ++i) {
        engine::UiText* t = rowTexts[i].get();
        if (!t) continue;
        const std::string key = b.physicalKey(gameKeys[i]);
        const std::string caption = i < captions.size() ? captions[i] : gameKeys[i];
        // With caption "Throttle" on key "W" the row reads "Throttle:  W"; a waiting row shows
        // "..." and one without a key "-".
        t->text = caption + ":  " + (static_cast<int>(i) == waiting_ ? "..." : key.empty() ? "-" : key);
    }
    if (engine::UiText* p = prompt.get())
        p->text = waiting_ >= 0 ? "Press a key for " +
                                      (static_cast<size_t>(waiting_) < captions.size()
                                           ? captions[static_cast<size_t>(waiting_)]
                                           : gameKeys[static_cast<size_t>(waiting_)]) +
                                      " (Escape keeps it)"
                                : "Pick a control to change its key";
}

// The frame test covers the rest of the frame in which onUpdate took the key: waiting_ is already
// -1 then, yet the same key press is still visible to a menu that asks later.
bool ControlsPage::capturingKeys() const { return waiting_ >= 0 || tookAt_ == runtime().time().frameCount; }

void ControlsPage::Rebind(int index) {
    if (index < 0 || index >= static_cast<int>(gameKeys.size())) return;
    waiting_ = index;
    askedAt_ = runtime().time().frameCount;
    refresh();
}

void ControlsPage::ResetKeys() {
    // The current file is passed along with the empty bindings, so save() below still has a path
    // to write to.
    runtime().system<engine::Input>().setBindings({}, runtime().system<engine::Input>().bindingsFile());
    waiting_ = -1;
    save();
    refresh();
}

void ControlsPage::save() {
    const auto& file = runtime().system<engine::Input>().bindingsFile();
    // Without a file the change applies to the running input system only.
    if (file.empty()) return;
    try {
        runtime().system<engine::Input>().bindings().save(file);
        log().info("key bindings saved to " + file.string());
    } catch (const std::exception& e) {
        log().error(e.what());
    }
}

void ControlsPage::onUpdate() {
    if (waiting_ < 0) return;
    engine::Input& in = runtime().system<engine::Input>();
    // A controller's B gives up, as Escape does: the controller itself is not rebound.
    const bool cancelled = in.getKeyDown("Pad b");
    const std::string& key = in.physicalKeyDown();
    // The Enter or Space that pressed the row is not the key asked for.
    const bool pressedRow = key == "Return" || key == "Space" || key == "Keypad Enter";
    // Only the asking frame is skipped, so Return pressed in a later frame can be bound.
    if (askedAt_ == runtime().time().frameCount && pressedRow) return;
    if (key.empty() && !cancelled) return;
    tookAt_ = runtime().time().frameCount;
    if (!cancelled && key != "Escape") {
        runtime().system<engine::Input>().bindings().bind(gameKeys[static_cast<size_t>(waiting_)], key);
        save();
    }
    waiting_ = -1;
    refresh();
}
