/*
 * Each update reads the shown bike's index from the MainMenu instance and works out the texts and
 * arrows from it afresh, so a change of bike needs no call to this component.
 */
#include "Scripts/GarageLabels.h"

#include "Scripts/MainMenu.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"

void GarageLabels::reflect(engine::TypeBuilder<GarageLabels>& t) {
    t.field("names", &GarageLabels::names)
        .field("nameText", &GarageLabels::nameText)
        .field("countText", &GarageLabels::countText)
        .field("leftArrow", &GarageLabels::leftArrow)
        .field("rightArrow", &GarageLabels::rightArrow);
}

std::string GarageLabels::shownName() const {
    const MainMenu* menu = MainMenu::instance.get();
    // `names` is filled apart from the menu's bike list and may be shorter, so the index is
    // checked against it here.
    if (!menu || menu->Bikeindex < 0 || menu->Bikeindex >= static_cast<int>(names.size())) return {};
    return names[static_cast<size_t>(menu->Bikeindex)];
}

void GarageLabels::onUpdate() {
    const MainMenu* menu = MainMenu::instance.get();
    if (!menu) return;
    const int count = static_cast<int>(menu->BikeSelection.size());
    const int shown = menu->Bikeindex;
    // Assigns only when the text differs, and skips a label that is not set.
    auto set = [](engine::UiText* t, const std::string& s) {
        if (t && t->text != s) t->text = s;
    };
    set(nameText.get(), shownName());
    set(countText.get(), std::to_string(shown + 1) + " / " + std::to_string(count));
    // With three bikes and index 2, the left arrow is live and the right is off, as 2 < 2 fails.
    if (engine::UiButton* b = leftArrow.get()) b->interactable = shown > 0;
    if (engine::UiButton* b = rightArrow.get()) b->interactable = shown < count - 1;
}
