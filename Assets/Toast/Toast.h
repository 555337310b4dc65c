#pragma once
// A message line on a canvas group: Show makes it visible and hides it after a delay. A
// later Show does not cancel an earlier pending hide.
#include "engine/core/Registry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiText.h"

#include <string>

class Toast : public engine::Component {
    WHEELIE_COMPONENT(Toast)
public:
    static engine::Ref<Toast> current;  // the toast created last

    engine::Ref<engine::UiText> toast_Text;
    engine::Ref<engine::CanvasGroup> _canvasGroup;

    void onCreate() override;
    void Show(const std::string& message, float hideDelay);  // hideDelay in s of game time

    static void reflect(engine::TypeBuilder<Toast>& t);

private:
    void Hide();
};
