/*
 * Passes the menus' ad requests on to the mediation service found through the runtime, keeping no
 * state; an interstitial step that finds none ready starts a load, so showing one takes a later
 * call.
 */
#include "Scripts/MenuAds.h"

#include "engine/core/Runtime.h"
#include "engine/services/AdMediationHost.h"

namespace MenuAds {

void interstitialStep(engine::Runtime& rt) {
    engine::AdMediation& ads = engine::AdMediationHost::ads(rt);
    if (ads.isInterstitialReady())
        ads.showInterstitial();
    else
        ads.loadInterstitial();
}

bool rewardedVideoAvailable(engine::Runtime& rt) { return engine::AdMediationHost::ads(rt).isRewardedVideoAvailable(); }
void showRewardedVideo(engine::Runtime& rt) { engine::AdMediationHost::ads(rt).showRewardedVideo(); }

}  // namespace MenuAds
