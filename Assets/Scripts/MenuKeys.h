#pragma once
// Keyboard use of a menu: the arrow keys move a highlight between the buttons that can be
// pressed right now (to the nearest one on screen in the arrow's direction), Enter or Space
// presses the highlighted one, and Escape presses the first of `backButtons` that is on screen
// and can be pressed (list the topmost panel's close button first). Where the arrows and Space
// steer and ride (the ride scene), `navigate` is off and only Escape is used. The first arrow
// press highlights the first of `firstButtons` that can be pressed (the screen's main choice).
#include "engine/core/Registry.h"

#include <vector>

namespace engine {
class Input;
class UiButton;
}

class MenuKeys : public engine::Component {
    WHEELIE_COMPONENT(MenuKeys)
public:
    std::vector<engine::Ref<engine::UiButton>> backButtons;
    std::vector<engine::Ref<engine::UiButton>> firstButtons;
    bool navigate = true;  // arrows move the highlight, Enter and Space press

    void onUpdate() override;

    engine::UiButton* focused() const { return focus_.get(); }

    static void reflect(engine::TypeBuilder<MenuKeys>& t);

private:
    std::vector<engine::UiButton*> usableButtons() const;
    void navigateByKeys(engine::Input& in);
    void moveFocus(float dx, float dy);
    void setFocus(engine::UiButton* b);

    engine::Ref<engine::UiButton> focus_;
};
