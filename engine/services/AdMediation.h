#pragma once
// The ad mediation SDK as a stand-in of our own: initialisation with an application key and ad
// units, interstitial load / ready / show, rewarded video available / show, the pause-game
// option and the application's paused state, and the SDK's events. Its behaviour comes from
// AdSettings (seeded), so a test can make loads fail or never fill.
//
// Time is real (unscaled) time: an advertisement keeps counting down while the game stands
// still under it. Events are queued as they happen and raised on the main thread at the start
// of the next frame (Runtime::postToMainThread), never inside the call that caused them, so a
// caller always goes on with its own steps first.
//
// A shown advertisement is presented through a hook (setPresenter): the composition above the
// engine modules draws it as a full-screen overlay with a countdown and a close button. With the
// pause-game option the game is held from the frame the ad opens until it closes: the clock
// stands still (Time::held, so the time scale the game last asked for is kept, whatever the
// screens set meanwhile) and the composition's hold hook pauses the game's audio and keeps keys
// from the game. Without the option the game runs on under the ad.
//
// Pacing, as mediation does it: after an interstitial closed, none is ready to show for the
// settings' interstitialPacingSeconds of real time.
#include "engine/core/Handle.h"
#include "engine/services/AdSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine {

class Runtime;

enum class AdUnit { RewardedVideo, Interstitial, Banner };

enum class AdEvent {
    SdkInitializationCompleted,
    ImpressionDataReady,
    RewardedVideoOnAdOpened,
    RewardedVideoOnAdClosed,
    RewardedVideoOnAdAvailable,
    RewardedVideoOnAdUnavailable,
    RewardedVideoOnAdShowFailed,
    RewardedVideoOnAdRewarded,
    RewardedVideoOnAdClicked,
    InterstitialOnAdReady,
    InterstitialOnAdLoadFailed,
    InterstitialOnAdOpened,
    InterstitialOnAdClicked,
    InterstitialOnAdShowSucceeded,
    InterstitialOnAdShowFailed,
    InterstitialOnAdClosed,
    BannerOnAdLoaded,
    BannerOnAdLoadFailed,
    BannerOnAdClicked,
    BannerOnAdScreenPresented,
    BannerOnAdScreenDismissed,
    BannerOnAdLeftApplication,
};
inline constexpr int kAdEventCount = static_cast<int>(AdEvent::BannerOnAdLeftApplication) + 1;
const char* adEventName(AdEvent e);

// The records an event carries; handlers use their text forms.
struct AdInfo {
    std::string adUnit;  // "interstitial", "rewarded_video", "banner"
    std::string adNetwork = "standin";
    std::string instanceId;  // counts the loads: "standin-3"
    std::string toString() const;
};
struct AdError {
    int code = 0;
    std::string description;
    std::string toString() const;
};
struct AdPlacement {
    std::string name = "DefaultRewardedVideo";
    std::string rewardName = "Coins";
    int rewardAmount = 1;
    std::string toString() const;
};
struct ImpressionData {
    AdInfo ad;
    float revenue = 0;  // USD
    std::string toString() const;
    std::string allData() const;  // the complete raw record as JSON text
};
// What an event brings; only the records the event names are filled.
struct AdEventArgs {
    AdEvent event{};
    AdInfo adInfo;
    AdError error;
    AdPlacement placement;
    ImpressionData impression;
};

// What the overlay should show; called on every change and every frame while an ad is up.
struct AdOverlayView {
    bool visible = false;
    // Just after a close the overlay still takes the pointer, so a tap meant for the close
    // button that lands as the ad goes away presses nothing of the game.
    bool blocking = false;
    AdUnit unit = AdUnit::Interstitial;
    float secondsLeft = 0;  // s of the countdown
};

class AdMediation {
public:
    explicit AdMediation(Runtime& runtime, AdSettings settings = {});

    void configure(AdSettings settings);  // also reseeds; what is loading or showing stays
    const AdSettings& settings() const { return settings_; }

    // ---- the SDK's calls; each returns at once ----
    void init(const std::string& appKey, const std::vector<AdUnit>& units);
    bool initialized() const { return initialized_; }
    void loadInterstitial();
    // Loaded, and not held back by the pacing.
    bool isInterstitialReady() const { return interstitial_ == Slot::Ready && !paced(); }
    bool paced() const {
        return lastInterstitialClosed_ >= 0 && now_ < lastInterstitialClosed_ + settings_.interstitialPacingSeconds;
    }
    void showInterstitial();
    bool isRewardedVideoAvailable() const { return rewarded_ == Slot::Ready; }
    void showRewardedVideo();
    void setPauseGame(bool pause) { pauseGame_ = pause; }
    bool pauseGame() const { return pauseGame_; }
    void onApplicationPause(bool paused) { applicationPaused_ = paused; }
    bool applicationPaused() const { return applicationPaused_; }

    // A handler runs on the main thread; with an owner it is skipped once the owner is gone.
    void subscribe(AdEvent event, std::function<void(const AdEventArgs&)> handler, std::weak_ptr<LifeToken> owner = {});

    // ---- the shown advertisement ----
    // From the frame after the show call until it closes.
    bool showing() const { return shown_ != Shown::None; }
    float secondsLeft() const { return showing() ? static_cast<float>(shownUntil_ - now_) : 0.0f; }
    // The close button: the ad goes away now (a rewarded video closed early pays no reward).
    void closeShownAd();
    void clickShownAd();

    // ---- the composition's hooks ----
    void setPresenter(std::function<void(const AdOverlayView&)> presenter) { presenter_ = std::move(presenter); }
    // Called with true when the game is to be held (an ad opens with the pause-game option) and
    // with false when it is let go.
    void setHoldHook(std::function<void(bool)> hook) { hold_ = std::move(hook); }
    bool holdingGame() const { return holding_; }
    static constexpr double kPointerGraceSeconds = 0.5;  // s the overlay takes the pointer after a close

    // Once a frame, with the real time since the runtime started.
    void advance(double unscaledTime);

    // Counters for tests and reports.
    int interstitialLoadRequests() const { return loadRequests_; }
    int interstitialsShown() const { return interstitialsShown_; }
    const std::string& appKey() const { return appKey_; }
    const std::vector<AdUnit>& units() const { return units_; }

private:
    enum class Slot { Empty, Loading, Ready };
    enum class Shown { None, Interstitial, Rewarded };
    struct Handler {
        std::function<void(const AdEventArgs&)> fn;
        std::weak_ptr<LifeToken> owner;
        bool owned = false;
    };

    void raise(AdEventArgs args);
    AdInfo info(AdUnit unit) const;
    // Interstitials and rewarded videos draw from streams of their own, so one kind's loads
    // do not change the other's fills; the failures in a row are the interstitial's.
    bool drawFill(std::mt19937& rng);
    void finishInterstitialLoad();
    void finishRewardedLoad();
    void startRewardedLoad();
    void open(Shown kind);
    void close(bool watchedToTheEnd);
    void present();
    void holdGame(bool hold);

    Runtime& runtime_;
    AdSettings settings_;
    std::mt19937 rng_;
    std::mt19937 rewardedRng_;
    int failuresLeft_ = 0;
    std::string appKey_;
    std::vector<AdUnit> units_;
    bool initRequested_ = false;
    bool initialized_ = false;
    bool pauseGame_ = false;
    bool applicationPaused_ = false;
    double now_ = 0;
    double initAt_ = 0;
    Slot interstitial_ = Slot::Empty;
    double interstitialAt_ = 0;
    Slot rewarded_ = Slot::Empty;
    double rewardedAt_ = 0;
    Shown shown_ = Shown::None;
    Shown opening_ = Shown::None;  // shown, to open at the next advance
    double shownUntil_ = 0;
    bool holding_ = false;
    double lastInterstitialClosed_ = -1;  // s of real time; -1: none yet
    double closedAt_ = -1;
    int loads_ = 0;
    int loadRequests_ = 0;
    int interstitialsShown_ = 0;
    std::array<std::vector<Handler>, kAdEventCount> handlers_;
    // Shared with the queued deliveries, which outlive nothing: a runtime drops its queue with itself.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void(const AdOverlayView&)> presenter_;
    std::function<void(bool)> hold_;
};

}  // namespace engine
