#include "Scripts/MenuAds.h"

#include "engine/core/Runtime.h"

namespace MenuAds {
// Without an ad SDK in the run there is never an ad to show.
void interstitialStep(engine::Runtime&) {}
bool rewardedVideoAvailable(engine::Runtime&) { return false; }
void showRewardedVideo(engine::Runtime&) {}
} // namespace MenuAds
