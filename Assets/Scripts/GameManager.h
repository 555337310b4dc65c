#pragma once
// The ride manager of "GamePlay": sets up a level-mode ride (start pose, countdown, target
// wheelie distance) or a free ride (stunt props, track coins), updates the HUD every frame,
// ends a level in success or failure, and carries the ride's button actions (pause, resume,
// restart, home, next level, respawn). Other components reach the ride through `instance`; the
// bike reads the two ride flags every physics step.
//
// Index: fields (HUD, panels, level tables, bikes); start; per-frame step; success and failure;
// button actions; respawn.
#include "engine/audio/AudioSource.h"
#include "engine/core/KeptComponent.h"
#include "engine/core/Registry.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "kestrelrig/Scripts/controlHub.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace engine {
class AdMediation;
class RigidBody;
}  // namespace engine

class BikeController;

class GameManager : public engine::Component {
    WHEELIE_COMPONENT(GameManager)
public:
    // The ride manager registered in the runtime of `reader` (GameSession), or null; a newer
    // one destroys the older and takes its place.
    static GameManager* instance(const engine::Component& reader);
    static GameManager* instance(engine::Runtime& runtime);

    engine::Ref<engine::UiImage> Reverse_R;        // shown while the bike's reverse is engaged
    engine::Ref<engine::SceneObject> Stunts;       // stunt props: free ride only
    engine::Ref<engine::SceneObject> CoinsRotate;  // track coins: free ride only
    engine::Ref<engine::AudioSource> BG;           // ride music, started once
    engine::Ref<engine::UiText> WheelingShow;      // wheelie indicators, while key 2 is held
    engine::Ref<engine::UiText> WheelingShowtext;
    engine::Ref<engine::UiImage> R;  // reverse-key indicator
    engine::Ref<engine::UiImage> D;  // drive indicator
    engine::Ref<engine::SceneObject> CoinAnimatedpanel;
    std::vector<int> CoinsArray;               // coins paid for a success, by level
    engine::Ref<engine::UiText> needle;        // speed, km/h
    engine::Ref<engine::UiText> distancetext;  // running wheelie counter
    bool isgrounded = false;                   // a collider tagged "Player" is inside a ground trigger
    engine::Ref<engine::UiText> Needle_gear;   // gear number; its first child goes with it
    engine::Ref<engine::UiText> Coins;         // coin display, enabled with the icon
    engine::Ref<engine::UiImage> Coin;         // coin icon
    engine::Ref<engine::UiImage> Speed_Show;   // speed bar: fill = km/h / 220
    // By bike index: the root object of each bike; only the selected one is active in a ride.
    std::vector<engine::Ref<engine::SceneObject>> Bikes;
    engine::Ref<engine::SceneObject> SpwanPoint;  // free-ride start: the bike takes its position and rotation
    engine::Ref<engine::SceneObject> Pause_Panel;
    engine::Ref<engine::SceneObject> GamePlay_panel;  // the riding HUD
    engine::Ref<engine::SceneObject> FirstPoint;      // wheelie start marker
    engine::Ref<engine::SceneObject> SecondPoint;     // wheelie end marker
    float distanceSave = 0;                           // wheelie distance of this level: metres plus counted frames
    // distanceSave as the level ended in success or failure, for the personal best; -1 once taken.
    float endedDistance = -1;
    engine::Ref<engine::UiText> ShowDistance;
    std::vector<float> LevelArray;  // target wheelie distance, by level
    // By level: activated for that level; its pose is the bike's start pose in level mode.
    std::vector<engine::Ref<engine::SceneObject>> Level;
    int level = 0;
    engine::Ref<engine::SceneObject> levelComplete;  // success panel
    engine::Ref<engine::UiText> Wheeling_Reward;     // target distance; its first child hides in free ride
    // By bike index: the part of each bike that carries its BikeController, body and engine sound.
    std::vector<engine::Ref<engine::SceneObject>> Player;
    std::vector<float> TimeArray;        // countdown, s, by level
    engine::Ref<engine::UiImage> timer;  // countdown widget; its first child carries the text
    engine::Ref<engine::SceneObject> LevelFail_panel;
    std::vector<engine::Ref<engine::SceneObject>> spawnPoints;  // respawn points; only their positions count
    engine::Ref<engine::SceneObject> player;                    // Player[Bikeselection], set at start
    engine::Ref<engine::SceneObject> Panel_Reward;              // shown only when the ride came through level selection
    bool Reset = false;                                         // a respawn is in progress
    engine::Ref<engine::SceneObject> nearestPoint;
    // After the last level there is no next one: its button is not interactable and this shows.
    engine::Ref<engine::UiButton> NextLevelButton;
    engine::Ref<engine::SceneObject> AllLevelsDone;
    // On the success panel: what this ride earned, by kind.
    engine::Ref<engine::UiText> RideEarned;

    void onStart() override;
    void onUpdate() override;

    void Needleupdate();
    void Gear_needle();
    void TimerCount();
    void levelfail();
    void LevelComplete();
    void Pause();
    void Resume();
    void Restart();
    void Home();
    void SpawnPlayerAtNearestPoint();
    void b();

    enum class Earning { Level, Wheelie, Pickup };
    // Coins this ride earned; the success panel lists them.
    void noteEarned(Earning kind, int coins);
    int earned(Earning kind) const { return earned_[static_cast<size_t>(kind)]; }
    static std::string earningsText(int level, int wheelies, int pickups);

    // Levels every table has an entry for.
    int levelCount() const;
    bool timerRunning() const { return timerstart; }
    float secondsLeft() const { return tempseconds; }

    static void reflect(engine::TypeBuilder<GameManager>& t);

private:
    // The target distance last written to Wheeling_Reward: it is shown every frame but rarely
    // changes, and formatting it each frame is most of the HUD's cost.
    double rewardShown_ = std::numeric_limits<double>::quiet_NaN();
    std::string rewardText_;
    void showReward(double metres);
    // The speed shown, in whole km/h: formatted again only when the whole number changes.
    double speedShown_ = std::numeric_limits<double>::quiet_NaN();
    std::string speedText_;
    void showSpeed(float kmh);
    void registerInstance();
    void setUpLevelMode();
    void setUpFreeRide();
    void success();
    void failure();
    void interstitialStep();
    engine::AdMediation& ads();
    // The selected bike's index, or 0 (with a log line) when the selection names no bike.
    int bikeIndex();
    int clampLevel(int index) const;
    engine::SceneObject* bike();       // Player[Bikeselection]
    BikeController* bikeController();  // bike()'s controller
    engine::KeptComponent<BikeController> bikeController_;
    engine::RigidBody* bikeBody();
    engine::AudioSource* bikeSource();
    void setBikeVolume(float volume);
    void restoreBikeVolume();
    void setListener(bool enabled);
    void setTimeScale(float scale);
    void setCoinDisplay(bool shown);
    void setCountdownText(const std::string& text);
    void placeBike(engine::SceneObject* at);
    // The bike as at the start of a ride: not crashed, at rest, its body where it sits on its
    // root, the rider back on it.
    void restartBikeAt(engine::SceneObject* at);
    void keepRestPoses();
    std::vector<std::pair<engine::Vec3, engine::Quat>> restPoses_;  // Player[i]'s local pose at start
    int riderResetFrames_ = 0;  // frames left of the Reset raised for a restarted bike
    std::array<int, 3> earned_{};
    bool levelMode() const;

    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;
    bool timerstart = false;
    float tempseconds = 0;  // s left on the countdown
    float bikeVolume_ = 1;  // the engine sound's volume before the ride silenced it
    engine::AdMediation* ads_ = nullptr;
};
