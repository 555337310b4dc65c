/*
 * Turns ad SDK events into log lines and keeps a next interstitial on its way. The first component
 * created claims `instance`, and enabling it then subscribes one set of handlers, so the claim has
 * to come before the enable. The interstitial handlers for a close or a failure queue a delayed
 * call of `LoadIntersialads`, whose outcome comes back as another event, which closes the loop.
 */
#include "AdEventListener.h"

#include "engine/core/Runtime.h"
#include "engine/services/AdMediationHost.h"

engine::Ref<AdEventListener> AdEventListener::instance;

void AdEventListener::reflect(engine::TypeBuilder<AdEventListener>& t) {
    // `subscribeAll` queues the reload by this name as a string, so the two spellings must stay
    // equal.
    t.method("LoadIntersialads", &AdEventListener::LoadIntersialads);
}

void AdEventListener::onCreate() {
    // A later copy returns before it touches `instance`, so the first listener's claim stands.
    if (AdEventListener* first = instance.get(); first && first != this) {
        object().setActive(false);
        destroy(object());
        return;
    }
    instance = this;
    object().keepAcrossScenes = true;
}

void AdEventListener::onEnable() {
    // A copy that lost the claim never subscribes, and `subscribed_` stops a second enable from
    // adding another set of handlers, which would log each event twice and queue two reloads.
    if (instance.get() != this || subscribed_) return;
    subscribed_ = true;
    subscribeAll();
}

void AdEventListener::onApplicationPause(bool paused) {
    log().info(std::string("OnApplicationPause: ") + (paused ? "true" : "false"));
    engine::AdMediationHost::ads(runtime()).onApplicationPause(paused);
}

void AdEventListener::LoadIntersialads() { engine::AdMediationHost::ads(runtime()).loadInterstitial(); }

void AdEventListener::logEvent(const std::string& handler, std::initializer_list<std::string> records) {
    std::string line = handler;
    // Handler "X" with records "a" and "b" gives "X | a | b"; an empty list gives the bare name.
    for (const std::string& r : records) line += " | " + r;
    log().info(line);
}

// The handlers in the order they are subscribed; each logs the event and its records.
void AdEventListener::subscribeAll() {
    using engine::AdEvent;
    using Args = engine::AdEventArgs;
    engine::AdMediation& ads = engine::AdMediationHost::ads(runtime());
    // The handlers capture `this`, so each subscription is given this component's life token too.
    auto on = [&](AdEvent e, std::function<void(const Args&)> fn) { ads.subscribe(e, std::move(fn), lifeToken()); };
    // Builds the handler for events that log just their ad info. It keeps the pointer, not a copy
    // of the text, so `name` must be a string literal or live as long.
    auto info = [this](const char* name) {
        return [this, name](const Args& a) { logEvent(name, {a.adInfo.toString()}); };
    };
    // Handlers copy this closure because they run after `subscribeAll` has returned and its locals
    // are gone.
    auto reloadLater = [this] { invoke("LoadIntersialads", kReloadDelay); };

    on(AdEvent::ImpressionDataReady, [this](const Args& a) {
        logEvent("ImpressionDataReadyEvent", {a.impression.toString()});
        logEvent("ImpressionDataReadyEvent allData", {a.impression.allData()});
    });
    on(AdEvent::RewardedVideoOnAdOpened, info("RewardedVideoOnAdOpenedEvent"));
    on(AdEvent::RewardedVideoOnAdClosed, info("RewardedVideoOnAdClosedEvent"));
    on(AdEvent::RewardedVideoOnAdAvailable, info("RewardedVideoOnAdAvailable"));
    on(AdEvent::RewardedVideoOnAdUnavailable, [this](const Args&) { logEvent("RewardedVideoOnAdUnavailable", {}); });
    on(AdEvent::RewardedVideoOnAdShowFailed, [this](const Args& a) {
        logEvent("RewardedVideoOnAdShowFailedEvent", {a.error.toString(), a.adInfo.toString()});
    });
    // No reward is paid here: the menu pays when it asks for the video.
    on(AdEvent::RewardedVideoOnAdRewarded, [this](const Args& a) {
        logEvent("RewardedVideoOnAdRewardedEvent", {a.placement.toString(), a.adInfo.toString()});
    });
    on(AdEvent::RewardedVideoOnAdClicked, [this](const Args& a) {
        logEvent("RewardedVideoOnAdClickedEvent", {a.placement.toString(), a.adInfo.toString()});
    });
    on(AdEvent::InterstitialOnAdReady, info("InterstitialOnAdReadyEvent"));
    // A retry that fails lands here again, so attempts go on, each `kReloadDelay` after the last
    // failure.
    on(AdEvent::InterstitialOnAdLoadFailed, [this, reloadLater](const Args& a) {
        reloadLater();
        logEvent("InterstitialOnAdLoadFailed", {a.error.toString()});
    });
    on(AdEvent::InterstitialOnAdOpened, info("InterstitialOnAdOpenedEvent"));
    on(AdEvent::InterstitialOnAdClicked, info("InterstitialOnAdClickedEvent"));
    on(AdEvent::InterstitialOnAdShowSucceeded, info("InterstitialOnAdShowSucceededEvent"));
    on(AdEvent::InterstitialOnAdShowFailed, [this, reloadLater](const Args& a) {
        reloadLater();
        logEvent("InterstitialOnAdShowFailedEvent", {a.error.toString(), a.adInfo.toString()});
    });
    on(AdEvent::InterstitialOnAdClosed, [this, reloadLater](const Args& a) {
        reloadLater();
        logEvent("InterstitialOnAdClosedEvent", {a.adInfo.toString()});
    });
    on(AdEvent::BannerOnAdLoaded, info("BannerOnAdLoadedEvent"));
    on(AdEvent::BannerOnAdLoadFailed,
       [this](const Args& a) { logEvent("BannerOnAdLoadFailedEvent", {a.error.toString()}); });
    on(AdEvent::BannerOnAdClicked, info("BannerOnAdClickedEvent"));
    on(AdEvent::BannerOnAdScreenPresented, info("BannerOnAdScreenPresentedEvent"));
    on(AdEvent::BannerOnAdScreenDismissed, info("BannerOnAdScreenDismissedEvent"));
    on(AdEvent::BannerOnAdLeftApplication, info("BannerOnAdLeftApplicationEvent"));
}
