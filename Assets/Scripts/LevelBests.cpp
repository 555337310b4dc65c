/*
 * Adds a text child to each level button whose level has a stored best, once, when the scene
 * starts. The button's index in LevelSelect's list is also the level number the best is looked up
 * by, so the two orders must agree.
 */
#include "Scripts/LevelBests.h"

#include "Scripts/LevelSelect.h"
#include "Scripts/PersonalBest.h"
#include "engine/core/Runtime.h"
#include "engine/math/Numbers.h"
#include "engine/store/Store.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

void LevelBests::reflect(engine::TypeBuilder<LevelBests>& t) {
    t.field("fontSize", &LevelBests::fontSize).field("color", &LevelBests::color);
}

void LevelBests::onStart() {
    const LevelSelect* select = object().getComponent<LevelSelect>();
    if (!select) return;
    for (size_t i = 0; i < select->buttons.size(); ++i) {
        engine::SceneObject* button = select->buttons[i].get();
        const std::optional<float> best = PersonalBest::read(runtime().system<engine::Store>(), static_cast<int>(i));
        // An empty slot or a level without a best gets no label object at all.
        if (!button || !best) continue;
        engine::SceneObject& label = runtime().createObject("Best", button);
        auto& r = label.addComponent<engine::UiRect>();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 0};
        r.pivot = {0.5f, 0};
        r.anchoredPosition = {0, 4};
        // The height follows the font: size 16 gives 20 units.
        r.sizeDelta = {0, static_cast<float>(fontSize) + 4};
        auto& t = label.addComponent<engine::UiText>();
        t.text = "best " + engine::formatWhole(*best);
        t.fontSize = fontSize;
        t.alignment = engine::UiText::Centre;
        t.color = color;
    }
}
