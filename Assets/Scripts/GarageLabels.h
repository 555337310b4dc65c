#pragma once
// The garage's words for the bike on show: its name, where it is in the row ("2 / 3"), and the
// arrows shown greyed where the row ends (they do not wrap). Follows MainMenu's shown bike.
#include "engine/core/Registry.h"

#include <string>
#include <vector>

namespace engine {
class UiButton;
class UiText;
}  // namespace engine

class GarageLabels : public engine::Component {
    WHEELIE_COMPONENT(GarageLabels)
public:
    std::vector<std::string> names;  // by bike index
    engine::Ref<engine::UiText> nameText;
    engine::Ref<engine::UiText> countText;
    engine::Ref<engine::UiButton> leftArrow;
    engine::Ref<engine::UiButton> rightArrow;

    void onUpdate() override;

    // The shown bike's name ("" past the list).
    std::string shownName() const;

    static void reflect(engine::TypeBuilder<GarageLabels>& t);
};
