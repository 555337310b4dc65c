/*
 * Simulates an ad SDK as a small state machine driven by advance(). The calls for initialising,
 * loading and showing only record a state and, where there is a delay, a deadline; advance() sets
 * the clock, compares the deadlines with it and carries out what is due. An interstitial goes from
 * empty to loading to ready on request, while rewarded videos reload themselves once initialised.
 * Both kinds share one screen, so while one is opening or shown, a show call for either is
 * refused. Results leave through raise(), which queues them for subscribers, and through
 * present(), which tells the overlay what to draw.
 */
#include "engine/services/AdMediation.h"

#include "engine/core/Json.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

// Indexed by AdEvent, so the order must match the enum. A name too many does not compile, but one
// too few leaves a null pointer at the end.
const char* const kEventNames[kAdEventCount] = {
    "SdkInitializationCompleted",
    "ImpressionDataReady",
    "RewardedVideoOnAdOpened",
    "RewardedVideoOnAdClosed",
    "RewardedVideoOnAdAvailable",
    "RewardedVideoOnAdUnavailable",
    "RewardedVideoOnAdShowFailed",
    "RewardedVideoOnAdRewarded",
    "RewardedVideoOnAdClicked",
    "InterstitialOnAdReady",
    "InterstitialOnAdLoadFailed",
    "InterstitialOnAdOpened",
    "InterstitialOnAdClicked",
    "InterstitialOnAdShowSucceeded",
    "InterstitialOnAdShowFailed",
    "InterstitialOnAdClosed",
    "BannerOnAdLoaded",
    "BannerOnAdLoadFailed",
    "BannerOnAdClicked",
    "BannerOnAdScreenPresented",
    "BannerOnAdScreenDismissed",
    "BannerOnAdLeftApplication",
};

const char* unitName(AdUnit u) {
    switch (u) {
    case AdUnit::RewardedVideo: return "rewarded_video";
    case AdUnit::Interstitial: return "interstitial";
    case AdUnit::Banner: return "banner";
    }
    return "";
}

// Error codes of the stand-in, in the style of mediation SDKs.
constexpr int kNoFill = 509;
constexpr int kNotInitialised = 510;
constexpr int kNotReady = 520;
constexpr int kScriptedFailure = 600;
constexpr int kCapped = 526;

}  // namespace

const char* adEventName(AdEvent e) { return kEventNames[static_cast<int>(e)]; }

std::string AdInfo::toString() const {
    return "adUnit: " + adUnit + ", adNetwork: " + adNetwork + ", instanceId: " + instanceId;
}
std::string AdError::toString() const { return "code: " + std::to_string(code) + ", description: " + description; }
std::string AdPlacement::toString() const {
    return "placement: " + name + ", reward: " + rewardName + " x" + std::to_string(rewardAmount);
}
std::string ImpressionData::toString() const { return ad.toString() + ", revenue: " + std::to_string(revenue); }
std::string ImpressionData::allData() const {
    Json j{{"adUnit", ad.adUnit}, {"adNetwork", ad.adNetwork}, {"instanceId", ad.instanceId}, {"revenue", revenue}};
    return j.dump();
}

AdMediation::AdMediation(Runtime& runtime, AdSettings settings) : runtime_(runtime) { configure(std::move(settings)); }

// Deadlines already set keep the delays they were computed with; the fill rate and the pacing are
// read when needed, so new values apply at once. The scripted failures start over.
void AdMediation::configure(AdSettings settings) {
    settings_ = std::move(settings);
    rng_.seed(settings_.seed);
    // Both streams come from the one setting, so a run can be repeated, but the changed bits give
    // rewarded videos a different seed.
    rewardedRng_.seed(settings_.seed ^ 0x9e3779b9u);
    failuresLeft_ = settings_.failuresInARow;
}

void AdMediation::subscribe(AdEvent event, std::function<void(const AdEventArgs&)> handler,
                            std::weak_ptr<LifeToken> owner) {
    Handler h;
    h.fn = std::move(handler);
    // An expired owner looks the same as none given, so whether there was one is noted here. It
    // must be read before the move below empties the pointer.
    h.owned = !owner.expired();
    h.owner = std::move(owner);
    handlers_[static_cast<size_t>(event)].push_back(std::move(h));
}

void AdMediation::raise(AdEventArgs args) {
    // The queued call holds a plain `this`, so it carries a weak reference to alive_ to notice
    // that the mediation was destroyed before delivery.
    std::weak_ptr<bool> alive = alive_;
    runtime_.postToMainThread([this, alive, args = std::move(args)] {
        if (alive.expired()) return;
        // A handler may subscribe more; those wait for the next event.
        const std::vector<Handler> list = handlers_[static_cast<size_t>(args.event)];
        // Looping over the copy also keeps the iteration valid when subscribe() makes the stored
        // vector grow. Owners are checked just before each call, so a handler that ends another's
        // owner stops a later delivery in the same round.
        for (const Handler& h : list)
            if (!h.owned || !h.owner.expired()) h.fn(args);
    });
}

// The number counts finished loads of both kinds, failed ones included, so the ids of one kind can
// skip values.
AdInfo AdMediation::info(AdUnit unit) const {
    AdInfo i;
    i.adUnit = unitName(unit);
    i.instanceId = "standin-" + std::to_string(loads_);
    return i;
}

bool AdMediation::drawFill(std::mt19937& rng) {
    // 24 bits of the generator, so the draw is the same with every standard library.
    const double u = static_cast<double>(rng() >> 8) / 16777216.0;
    // The draw is at least 0 and below 1, so a fill rate of 1 always fills and 0 never does.
    return u < settings_.fillRate;
}

// Calling again before completion moves the deadline. After completion it replaces the key and
// units, but no second completion event follows.
void AdMediation::init(const std::string& appKey, const std::vector<AdUnit>& units) {
    appKey_ = appKey;
    units_ = units;
    initRequested_ = true;
    initAt_ = now_ + settings_.initDelaySeconds;
}

void AdMediation::loadInterstitial() {
    // Counted before the check, so ignored requests are in the counter too.
    ++loadRequests_;
    // A load already under way or an ad waiting to be shown makes a new request a no-op.
    if (interstitial_ != Slot::Empty || shown_ == Shown::Interstitial || opening_ == Shown::Interstitial) return;
    // Initialisation is not checked here: a request made too early fails when its delay has
    // passed, in finishInterstitialLoad().
    interstitial_ = Slot::Loading;
    interstitialAt_ = now_ + settings_.loadDelaySeconds;
}

// The causes of failure are tried in order, and only the last one draws a random number, so
// scripted failures do not shift the fills after them. Loads before initialisation do not use them
// up: with failuresInARow at 2, the first two loads finishing after initialisation fail and the
// third is drawn. A failed load leaves the slot empty until the game asks again.
void AdMediation::finishInterstitialLoad() {
    ++loads_;
    AdEventArgs a;
    if (!initialized_) {
        interstitial_ = Slot::Empty;
        a.event = AdEvent::InterstitialOnAdLoadFailed;
        a.error = {kNotInitialised, "the SDK is not initialised"};
    } else if (failuresLeft_ > 0) {
        --failuresLeft_;
        interstitial_ = Slot::Empty;
        a.event = AdEvent::InterstitialOnAdLoadFailed;
        a.error = {kScriptedFailure, "load failed"};
    } else if (!drawFill(rng_)) {
        interstitial_ = Slot::Empty;
        a.event = AdEvent::InterstitialOnAdLoadFailed;
        a.error = {kNoFill, "no fill"};
    } else {
        interstitial_ = Slot::Ready;
        a.event = AdEvent::InterstitialOnAdReady;
        a.adInfo = info(AdUnit::Interstitial);
    }
    raise(std::move(a));
}

void AdMediation::startRewardedLoad() {
    rewarded_ = Slot::Loading;
    rewardedAt_ = now_ + settings_.loadDelaySeconds;
}

// Needs no check for initialisation, as rewarded loads start only once it is complete.
void AdMediation::finishRewardedLoad() {
    ++loads_;
    AdEventArgs a;
    if (drawFill(rewardedRng_)) {
        rewarded_ = Slot::Ready;
        a.event = AdEvent::RewardedVideoOnAdAvailable;
        a.adInfo = info(AdUnit::RewardedVideo);
        raise(std::move(a));
    } else {
        // Rewarded videos load by themselves; an empty fill tries again after the same delay.
        a.event = AdEvent::RewardedVideoOnAdUnavailable;
        // The retry waits for a later advance() even with a delay of 0, so a fill rate of 0 gives
        // one event per frame at most and no endless loop.
        raise(std::move(a));
        startRewardedLoad();
    }
}

void AdMediation::showInterstitial() {
    // A refusal leaves the slot as it is, so an ad held back by pacing stays loaded and can be
    // shown once the time is over.
    if (interstitial_ != Slot::Ready || paced() || showing() || opening_ != Shown::None) {
        AdEventArgs a;
        a.event = AdEvent::InterstitialOnAdShowFailed;
        a.error = interstitial_ == Slot::Ready && paced() ? AdError{kCapped, "interstitial capped by pacing"}
                                                          : AdError{kNotReady, "no interstitial is ready"};
        raise(std::move(a));
        return;
    }
    // The slot is emptied now, but opening_ keeps loadInterstitial() from starting another load
    // until this ad has closed.
    interstitial_ = Slot::Empty;
    ++interstitialsShown_;
    opening_ = Shown::Interstitial;
}

// Unlike interstitials, rewarded videos are not paced.
void AdMediation::showRewardedVideo() {
    if (rewarded_ != Slot::Ready || showing() || opening_ != Shown::None) {
        AdEventArgs a;
        a.event = AdEvent::RewardedVideoOnAdShowFailed;
        a.error = {kNotReady, "no rewarded video is available"};
        raise(std::move(a));
        return;
    }
    // The next load starts only when this video closes.
    rewarded_ = Slot::Empty;
    opening_ = Shown::Rewarded;
}

void AdMediation::open(Shown kind) {
    shown_ = kind;
    shownUntil_ = now_ + settings_.adSeconds;
    const AdUnit unit = kind == Shown::Interstitial ? AdUnit::Interstitial : AdUnit::RewardedVideo;
    AdEventArgs opened;
    opened.adInfo = info(unit);
    if (kind == Shown::Interstitial) {
        opened.event = AdEvent::InterstitialOnAdOpened;
        raise(opened);
        opened.event = AdEvent::InterstitialOnAdShowSucceeded;
        raise(opened);
    } else {
        opened.event = AdEvent::RewardedVideoOnAdOpened;
        raise(opened);
    }
    AdEventArgs impression;
    impression.event = AdEvent::ImpressionDataReady;
    impression.impression.ad = opened.adInfo;
    impression.impression.revenue = 0.002f;
    raise(std::move(impression));

    // The option is read once, at opening; changing it while the ad is up neither holds nor frees
    // the game.
    if (pauseGame_) holdGame(true);
    present();
}

void AdMediation::close(bool watchedToTheEnd) {
    if (!showing()) return;
    const Shown kind = shown_;
    // Cleared before present() below, which would otherwise still report a visible ad.
    shown_ = Shown::None;
    AdEventArgs a;
    if (kind == Shown::Interstitial) {
        a.adInfo = info(AdUnit::Interstitial);
        a.event = AdEvent::InterstitialOnAdClosed;
        raise(std::move(a));
    } else {
        a.adInfo = info(AdUnit::RewardedVideo);
        if (watchedToTheEnd) {
            // The reward is queued ahead of the close event, so handlers learn of it first.
            AdEventArgs r = a;
            r.event = AdEvent::RewardedVideoOnAdRewarded;
            raise(std::move(r));
        }
        a.event = AdEvent::RewardedVideoOnAdClosed;
        raise(std::move(a));
        startRewardedLoad();
    }
    // Only interstitials start the pacing: closed at 100 s with a pacing of 30, none can be shown
    // before 130 s.
    if (kind == Shown::Interstitial) lastInterstitialClosed_ = now_;
    closedAt_ = now_;
    // Called whatever the pause option is now; holdGame() does nothing if the game was not held.
    holdGame(false);
    present();
}

void AdMediation::closeShownAd() { close(false); }

void AdMediation::clickShownAd() {
    if (!showing()) return;
    AdEventArgs a;
    if (shown_ == Shown::Interstitial) {
        a.event = AdEvent::InterstitialOnAdClicked;
        a.adInfo = info(AdUnit::Interstitial);
    } else {
        a.event = AdEvent::RewardedVideoOnAdClicked;
        a.adInfo = info(AdUnit::RewardedVideo);
    }
    raise(std::move(a));
}

// The clock and the game's input and audio; what the game asks for meanwhile is kept for later.
void AdMediation::holdGame(bool hold) {
    if (holding_ == hold) return;
    holding_ = hold;
    runtime_.time().held = hold;
    if (hold_) hold_(hold);
}

void AdMediation::present() {
    if (!presenter_) return;
    AdOverlayView v;
    v.visible = showing();
    v.blocking = !v.visible && closedAt_ >= 0 && now_ < closedAt_ + kPointerGraceSeconds;
    v.unit = shown_ == Shown::Rewarded ? AdUnit::RewardedVideo : AdUnit::Interstitial;
    v.secondsLeft = secondsLeft();
    presenter_(v);
}

void AdMediation::advance(double unscaledTime) {
    // The clock moves only here, so calls made between frames compute their deadlines from the
    // last frame's time.
    now_ = unscaledTime;
    // Initialisation is handled before the loads, so an interstitial due in the same frame already
    // finds the SDK initialised.
    if (initRequested_ && !initialized_ && now_ >= initAt_) {
        initialized_ = true;
        AdEventArgs a;
        a.event = AdEvent::SdkInitializationCompleted;
        raise(std::move(a));
        for (AdUnit u : units_)
            if (u == AdUnit::RewardedVideo && rewarded_ == Slot::Empty) startRewardedLoad();
    }
    if (interstitial_ == Slot::Loading && now_ >= interstitialAt_) finishInterstitialLoad();
    if (rewarded_ == Slot::Loading && now_ >= rewardedAt_) finishRewardedLoad();
    // A show opens in the frame's update after the call, as a real one opens a moment later: the
    // caller's own steps (a pause that stops time) come first, and the pause-game option then
    // keeps and gives back the time scale they left.
    if (opening_ != Shown::None) {
        const Shown kind = opening_;
        opening_ = Shown::None;
        open(kind);
    } else if (showing()) {
        // Running out counts as watched to the end: with adSeconds at 5, a video opened at 10 s
        // closes with its reward in the first frame at or after 15 s.
        if (now_ >= shownUntil_)
            close(true);
        else
            present();
    } else if (closedAt_ >= 0 && now_ < closedAt_ + kPointerGraceSeconds + 1.0) {
        // After a close at 10 s the grace ends at 10.5 and updates go on until 11.5, which leaves
        // time for a frame that reports blocking as false.
        present();  // the grace after a close, and the frame that ends it
    }
}

}  // namespace engine
