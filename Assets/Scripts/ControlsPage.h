#pragma once
// The settings' controls page: one button per game key showing the physical key that acts as
// it. Pressing a button asks for a key; the next key pressed takes over that game key (Escape
// keeps the old one), and the bindings are saved at once to the bindings file the window loaded.
#include "engine/core/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class UiText;
}

class ControlsPage : public engine::Component {
    WHEELIE_COMPONENT(ControlsPage)
public:
    std::vector<std::string> gameKeys;                  // "W", "2", ...
    std::vector<std::string> captions;                  // "Throttle", "Wheelie", ... by the same index
    std::vector<engine::Ref<engine::UiText>> rowTexts;  // by the same index
    engine::Ref<engine::UiText> prompt;

    void onEnable() override;
    void onUpdate() override;

    void Show();
    void Hide();
    void Rebind(int index);
    void ResetKeys();

    // The row waiting for a key, or -1.
    int waiting() const { return waiting_; }
    // Waiting for a key, or took one this frame: the keys are not the menu's.
    bool capturingKeys() const;

    static void reflect(engine::TypeBuilder<ControlsPage>& t);

private:
    void refresh();
    void save();
    int waiting_ = -1;
    int64_t askedAt_ = -1;  // the frame the row started waiting
    int64_t tookAt_ = -1;   // the frame a key was taken
};
