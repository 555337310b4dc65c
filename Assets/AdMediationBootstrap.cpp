#include "AdMediationBootstrap.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/services/AdMediationHost.h"

void AdMediationBootstrap::reflect(engine::TypeBuilder<AdMediationBootstrap>&) {}

bool AdMediationBootstrap::validAppKey(std::string_view key) {
    // The length is tested first, so an empty key fails here; of the right length, "0a1b2c3d4"
    // passes and "0A1B2C3D4" fails on its first capital.
    if (key.size() != 9) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void AdMediationBootstrap::onCreate() {
    engine::AdMediation& ads = engine::AdMediationHost::ads(runtime());
    const std::string& key = ads.settings().appKey;
    if (!validAppKey(key)) {
        log().error(
            engine::AdMediationHost::settingsFile(runtime()).string() +
            ": appKey: expected the application key, 9 lowercase hexadecimal characters; advertising stays off");
        return;
    }
    ads.init(key, {engine::AdUnit::RewardedVideo, engine::AdUnit::Interstitial, engine::AdUnit::Banner});
}

void AdMediationBootstrap::onEnable() {
    if (subscribed_) return;  // subscriptions are never removed, so one is enough
    subscribed_ = true;
    engine::AdMediation& ads = engine::AdMediationHost::ads(runtime());
    if (ads.initialized()) return;  // an earlier bootstrap's handler has set the SDK up
    // The handler needs nothing of this component, so it runs even when the menu that started
    // the SDK is gone before the start-up completes: the pause-game option is always set.
    engine::Log* gameLog = &log();
    ads.subscribe(engine::AdEvent::SdkInitializationCompleted,
                  [&ads, gameLog](const engine::AdEventArgs&) { SdkInitializationCompletedEvent(ads, *gameLog); });
}

void AdMediationBootstrap::SdkInitializationCompletedEvent(engine::AdMediation& ads, engine::Log& log) {
    if (ads.pauseGame()) return;  // a second menu's subscription made before the first completion
    log.info("SdkInitializationCompletedEvent: ad mediation initialised");
    ads.setPauseGame(true);
    ads.loadInterstitial();
}
