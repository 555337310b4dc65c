/*
 * Checks the configured key, starts the ad SDK with it and finishes the set-up when the SDK
 * reports back. onCreate calls init, while onEnable subscribes to the completion event that leads
 * to SdkInitializationCompletedEvent. With an invalid key the path ends in onCreate, before init.
 */
#include "AdMediationBootstrap.h"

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
        log().error(engine::AdMediationHost::settingsFile(runtime()).string() +
                    ": appKey: expected the application key, 9 lowercase hexadecimal characters; advertising stays off");
        return;
    }
    ads.init(key, {engine::AdUnit::RewardedVideo, engine::AdUnit::Interstitial, engine::AdUnit::Banner});
}

void AdMediationBootstrap::onEnable() {
    if (subscribed_) return;  // subscriptions are never removed, so one is enough
    subscribed_ = true;
    engine::AdMediationHost::ads(runtime()).subscribe(
        engine::AdEvent::SdkInitializationCompleted, [this](const engine::AdEventArgs&) { SdkInitializationCompletedEvent(); },
        lifeToken());
}

void AdMediationBootstrap::SdkInitializationCompletedEvent() {
    log().info("SdkInitializationCompletedEvent: ad mediation initialised");
    engine::AdMediation& ads = engine::AdMediationHost::ads(runtime());
    ads.setPauseGame(true);
    ads.loadInterstitial();
}
