#include "app/AdOverlay.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/math/Numbers.h"
#include "engine/services/AdMediationHost.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace app {

using namespace engine;

namespace {

constexpr float kBackdropAlpha = 0.97f;

// Anchors are fractions of the parent: 0 to 1 with a zero size fills it, while equal anchors leave
// the size to sizeDelta.
UiRect& rectOn(SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size) {
    UiRect& r = o.addComponent<UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

UiText& textOn(SceneObject& o, const std::string& text, int fontSize, Color color) {
    UiText& t = o.addComponent<UiText>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = UiText::Centre;
    return t;
}

}  // namespace

void installAdOverlay(Runtime& runtime) {
    AdMediationHost& host = AdMediationHost::of(runtime);
    SceneObject& root = runtime.createObject("AdOverlay", &host.object());
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.sortOrder = 1000;  // above every screen of the game
    canvas.modal = true;
    rectOn(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});

    // The backdrop takes every pointer hit, so nothing of the game under the ad reacts.
    SceneObject& backdrop = runtime.createObject("AdBackdrop", &root);
    rectOn(backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    backdrop.addComponent<UiImage>().color = Color{0.08f, 0.09f, 0.14f, kBackdropAlpha};

    SceneObject& card = runtime.createObject("AdCard", &root);
    rectOn(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {640, 300});
    card.addComponent<UiImage>().color = Color{0.95f, 0.62f, 0.12f, 1};
    SceneObject& title = runtime.createObject("AdTitle", &card);
    rectOn(title, {0, 0.5f}, {1, 0.5f}, {0, 50}, {0, 60});
    textOn(title, "Advertisement", 48, Color{0.1f, 0.08f, 0.05f, 1});
    SceneObject& sub = runtime.createObject("AdSubtitle", &card);
    rectOn(sub, {0, 0.5f}, {1, 0.5f}, {0, -30}, {0, 40});
    UiText& subText = textOn(sub, "", 26, Color{0.15f, 0.1f, 0.05f, 1});

    SceneObject& countdown = runtime.createObject("AdCountdown", &root);
    rectOn(countdown, {0.5f, 0}, {0.5f, 0}, {0, 90}, {600, 40});
    UiText& countdownText = textOn(countdown, "", 28, Color{0.9f, 0.9f, 0.9f, 1});

    SceneObject& close = runtime.createObject("AdClose", &root);
    rectOn(close, {1, 1}, {1, 1}, {-60, -60}, {72, 72});
    close.addComponent<UiImage>().color = Color{0.9f, 0.9f, 0.92f, 1};
    UiButton& button = close.addComponent<UiButton>();
    BoundAction action;
    action.target = Ref<SceneObject>(&host.object());
    action.component = std::string(AdMediationHost::kTypeName);
    action.method = "CloseAd";
    button.onClick.push_back(action);
    SceneObject& cross = runtime.createObject("AdCloseLabel", &close);
    rectOn(cross, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    textOn(cross, "X", 40, Color{0.1f, 0.1f, 0.12f, 1}).raycastTarget = false;

    root.setActive(false);

    Ref<SceneObject> overlay(&root);
    Ref<UiImage> backdropRef(backdrop.getComponent<UiImage>());
    std::vector<Ref<SceneObject>> face{Ref<SceneObject>(&card), Ref<SceneObject>(&countdown), Ref<SceneObject>(&close)};
    Ref<UiText> countdownRef(&countdownText);
    Ref<UiText> subRef(&subText);
    AdMediation& ads = host.mediation();
    ads.setPresenter([&runtime, overlay, backdropRef, face, countdownRef, subRef](const AdOverlayView& v) {
        SceneObject* o = overlay.get();
        if (!o) return;
        // The dials and other immediate-mode drawing would otherwise show through the ad.
        runtime.system<engine::Gui>().setHidden(v.visible);
        const bool up = v.visible || v.blocking;
        if (o->activeSelf() != up) o->setActive(up);
        // In the grace after a close only the clear backdrop is left, taking the pointer.
        for (const Ref<SceneObject>& f : face)
            if (SceneObject* p = f.get(); p && p->activeSelf() != v.visible) p->setActive(v.visible);
        if (UiImage* b = backdropRef.get()) b->color.a = v.visible ? kBackdropAlpha : 0.0f;
        if (!v.visible) return;
        // The menu pays its reward when the video is asked for, so the text says so.
        if (UiText* t = subRef.get())
            t->text = v.unit == AdUnit::RewardedVideo ? "Your coins are already paid: close it any time"
                                                      : "A word from our sponsors";
        if (UiText* t = countdownRef.get())
            t->text = "Closes in " + std::to_string(static_cast<int>(std::ceil(std::max(v.secondsLeft, 0.0f)))) + " s";
    });
    // While an ad holds the game, no key reaches it and its audio is silent; the game's own
    // sound switch stays as the screens set it meanwhile.
    ads.setHoldHook([&runtime](bool hold) {
        runtime.system<engine::Input>().holdBackKeys(hold);
        runtime.system<engine::AudioSystem>().setHeld(hold);
    });
}

}  // namespace app
