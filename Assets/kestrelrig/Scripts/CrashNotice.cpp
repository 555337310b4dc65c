/*
 * Watches the selected bike and turns its crash state into two lines of text. onUpdate counts the
 * time since the crash and fills or empties the strings; onGui only draws what they hold, so an
 * empty headline means nothing is drawn.
 */
#include "kestrelrig/Scripts/CrashNotice.h"

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/math/Numbers.h"
#include "kestrelrig/Scripts/BikeController.h"

#include <cmath>

void CrashNotice::reflect(engine::TypeBuilder<CrashNotice>& t) {
    t.field("delay", &CrashNotice::delay)
        .field("fontSize", &CrashNotice::fontSize)
        .property("headline", [](const CrashNotice& c) { return c.headline; })
        .property("howToGoOn", [](const CrashNotice& c) { return c.howToGoOn; });
}

BikeController* CrashNotice::bike() {
    GameManager* gm = GameManager::instance(*this);
    const int i = GameConstant::of(*this).Bikeselection;
    // The selection is checked against the player list before it is used as an index; null makes
    // onUpdate clear the message.
    if (!gm || i < 0 || i >= static_cast<int>(gm->Player.size())) return nullptr;
    return bike_.of(gm->Player[static_cast<size_t>(i)].get());
}

std::string CrashNotice::headlineFor(const BikeController& b) {
    switch (b.crashCause()) {
    case BikeController::CrashCause::LoopedOver: return "CRASH! The wheelie looped over";
    case BikeController::CrashCause::FellOver: return "CRASH! The bike fell over";
    case BikeController::CrashCause::Impact:
        return "CRASH! You hit it at " + engine::formatWhole(b.impactKmh()) + " km/h";
    case BikeController::CrashCause::None: break;
    }
    // Reached for a crash without a recorded cause.
    return "CRASH!";
}

void CrashNotice::onUpdate() {
    const BikeController* b = bike();
    if (!b || !b->crashed) {
        sinceCrash_ = -1;
        headline.clear();
        howToGoOn.clear();
        return;
    }
    // The first crashed frame starts the count at 0, later ones add their time. A stopped game
    // hides the text but keeps the count.
    sinceCrash_ = sinceCrash_ < 0 ? 0 : sinceCrash_ + time().deltaTime();
    const bool shown = sinceCrash_ >= delay && time().timeScale > 0;
    headline = shown ? headlineFor(*b) : "";
    howToGoOn = shown ? "Hold R (or the R button) to get back on" : "";
}

void CrashNotice::onGui() {
    if (headline.empty()) return;
    engine::Gui& gui = runtime().system<engine::Gui>();
    gui.setColor(engine::Color::white());
    gui.setMatrix({});
    const float W = static_cast<float>(runtime().screenWidth()), H = static_cast<float>(runtime().screenHeight());
    // Labels run from their corner: centre each by its width, about 0.55 of the size per glyph.
    auto line = [&](const std::string& text, int size, float y, engine::Color colour) {
        // "CRASH!" at size 34 is 0.55 * 34 * 6 = 112.2 px wide, so on a 1280 px screen x is 584.
        const float width = 0.55f * static_cast<float>(size * static_cast<int>(text.size()));
        const float x = std::round((W - width) / 2);
        // The dark copy, 2 px off, goes first so that the coloured text lies over its shadow.
        gui.label({x + 2, y + 2, width, static_cast<float>(size)}, text, size, {0, 0, 0, 0.7f});
        gui.label({x, y, width, static_cast<float>(size)}, text, size, colour);
    };
    // Whole-number division: 34 gives 22.
    const int small = fontSize * 2 / 3;
    line(headline, fontSize, std::round(H * 0.32f), {1, 0.35f, 0.25f, 1});
    line(howToGoOn, small, std::round(H * 0.32f) + static_cast<float>(fontSize) * 1.4f, engine::Color::white());
}
