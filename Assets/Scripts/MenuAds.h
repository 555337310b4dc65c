#pragma once
// The menus' calls into the ad mediation SDK. Each returns at once; none waits for an ad.
namespace engine {
class Runtime;
}

namespace MenuAds {
// Shows an interstitial when one is ready, otherwise asks for one to be loaded.
void interstitialStep(engine::Runtime& rt);
bool rewardedVideoAvailable(engine::Runtime& rt);
void showRewardedVideo(engine::Runtime& rt);
}  // namespace MenuAds
