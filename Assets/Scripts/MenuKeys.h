#pragma once
// Keyboard and gamepad use of a screen. The arrow keys and the d-pad move the focus (the ring
// UiSystem draws) to the nearest control on screen in their direction; Enter, Space or the
// pad's A press the focused button; left and right move a focused slider. The screen's
// `panels` stack in the order they opened (however they opened); only the top one is
// navigated, and a back key (Escape, the pad's B) presses the top panel's close button. With
// no panel open a back key presses `rootBack` (the quit question, the way back, the pause).
// A modal canvas shown above the screen (an advertisement) takes all of it while it is up.
//
// The focus always sits on a control, so the first arrow press moves it: a newly opened panel
// takes the first of `firstFocus` inside it (or its top left control), and closing it gives the
// focus back to the control it had beneath. Where the arrows and Space ride (the ride scene),
// `navigateRoot` is off: the screen itself is left to the ride, its buttons reached by
// `hotkeys`, and only open panels are navigated. Every focus move and press is logged
// ("menu: focus PATH", "menu: press PATH").
#include "engine/core/Registry.h"
#include "engine/math/Rect.h"

#include <string>
#include <vector>

namespace engine {
class Input;
class SceneObject;
class UiButton;
class UiSlider;
}  // namespace engine

class MenuKeys : public engine::Component {
    WHEELIE_COMPONENT(MenuKeys)
public:
    std::vector<engine::Ref<engine::SceneObject>> panels;
    std::vector<engine::Ref<engine::UiButton>> panelBack;      // by the same index as panels
    engine::Ref<engine::UiButton> rootBack;                    // back with no panel open
    std::vector<engine::Ref<engine::SceneObject>> firstFocus;  // preferred first controls
    bool navigateRoot = true;
    std::vector<std::string> backKeys{"Escape", "Pad b"};  // pop the top panel, else rootBack
    std::vector<std::string> popKeys;                      // pop the top panel only
    // Keys that press a button of the screen while no panel is open, by the same index.
    std::vector<std::string> hotkeys;
    std::vector<engine::Ref<engine::UiButton>> hotkeyButtons;

    void onUpdate() override;

    // The focused control (an object with a button or a slider), or null.
    engine::SceneObject* focused() const { return focus_.get(); }
    // The open panels, bottom first.
    std::vector<engine::SceneObject*> openPanels() const;

    static void reflect(engine::TypeBuilder<MenuKeys>& t);

private:
    struct Open {
        int panel = -1;
        engine::Ref<engine::SceneObject> focusBelow;  // the focus when this panel opened
    };
    // Where keys act: a modal canvas, the top panel, or the screen itself (null).
    engine::SceneObject* scope(bool& modal) const;
    std::vector<engine::SceneObject*> candidates(engine::SceneObject* scope) const;
    bool usable(const engine::SceneObject* o) const;
    void trackPanels();
    void keepFocus(engine::SceneObject* scope, bool navigable);
    void navigate(engine::Input& in, engine::SceneObject* scope);
    void moveFocus(engine::SceneObject* scope, engine::Vec2 direction);
    bool back(engine::Input& in, engine::SceneObject* scope, bool modal);
    void hotkeyPresses(engine::Input& in);
    void setFocus(engine::SceneObject* o);
    void press(engine::UiButton& b);
    bool anyDown(engine::Input& in, const std::vector<std::string>& keys) const;
    bool keyDown(const engine::Input& in, std::string_view name) const;
    bool keysCaptured() const;

    std::vector<Open> open_;
    engine::Ref<engine::SceneObject> focus_;
    engine::Ref<engine::SceneObject> wanted_;  // the focus to give back once it is offered
    engine::Ref<engine::SceneObject> lastScope_;
    engine::Ref<engine::SceneObject> beforeModal_;  // the focus a modal canvas covered
    bool wasModal_ = false;
    bool hadFocus_ = false;
    engine::Rect lastRect_;  // where the focus was last seen
};
