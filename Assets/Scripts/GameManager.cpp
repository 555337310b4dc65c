/*
 * Runs one ride from its start to its end. onStart takes the bike and level from the menu
 * selections and the store and sets up level mode or free ride; onUpdate refreshes the HUD and,
 * while timerstart is set, counts tempseconds down until success or failure freezes the ride. The
 * button actions lift that freeze: LevelComplete goes on in the same scene, Restart and Home load
 * one. These paths share timerstart, tempseconds, level and distanceSave, and level must stay
 * inside the tables because it indexes them directly.
 */
#include "Scripts/GameManager.h"

#include "Scripts/CoinBalance.h"
#include "Scripts/GameConstant.h"
#include "Scripts/GameSession.h"
#include "Scripts/StoredKeys.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/math/Numbers.h"
#include "engine/physics/RigidBody.h"
#include "engine/services/AdMediationHost.h"
#include "kestrelrig/Scripts/BikeController.h"

#include "engine/store/Store.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using engine::SceneObject;

GameManager* GameManager::instance(const engine::Component& reader) { return instance(reader.runtime()); }

// A runtime that has no GameSession gives null, as does a session with no manager registered, so
// callers have to test the result.
GameManager* GameManager::instance(engine::Runtime& runtime) {
    const GameSession* session = runtime.findSystem<GameSession>();
    return session ? session->manager.get() : nullptr;
}

namespace {

void setActive(SceneObject* o, bool active) {
    if (o) o->setActive(active);
}
// A component reference stands for its whole object here: the object is switched, not just the
// component.
template <class T>
void setActive(const engine::Ref<T>& c, bool active) {
    if (T* t = c.get()) t->object().setActive(active);
}
// Null for a missing object as well as for one without children; setActive accepts null, so the
// two can be chained without a test.
SceneObject* firstChild(SceneObject* o) {
    if (!o || o->transform().children().empty()) return nullptr;
    return o->transform().children().front();
}
// Writes only when the text differs, so a caller that runs every frame, such as Gear_needle,
// leaves an unchanged label alone.
template <class T>
void setText(const engine::Ref<T>& t, const std::string& text) {
    if (T* p = t.get(); p && p->text != text) p->text = text;
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

int GameManager::levelCount() const {
    // The shortest table decides: lengths 10, 10, 9 and 10 give 9 levels, indices 0 to 8, and
    // clampLevel turns a stored 12 into 8. With an empty table the count is 0 and clampLevel still
    // returns 0, so test the count before indexing with it.
    return static_cast<int>(std::min({LevelArray.size(), TimeArray.size(), CoinsArray.size(), Level.size()}));
}

// The tables are read only inside their common length: a level past the last one (a stored
// "UnlockLevel" after the last level was won) plays as the last.
int GameManager::clampLevel(int index) const { return std::clamp(index, 0, std::max(levelCount() - 1, 0)); }

int GameManager::bikeIndex() {
    const int selected = GameConstant::of(*this).Bikeselection;
    if (selected >= 0 && selected < static_cast<int>(Bikes.size())) return selected;
    log().info("Bikeselection " + std::to_string(selected) + " names no bike of this ride; riding bike 0");
    // Everything else that indexes by the selection reads it again, so it must agree.
    GameConstant::of(*this).Bikeselection = 0;
    return 0;
}

// Reads the selection as it stands and does not repair it as bikeIndex does; a selection outside
// Player gives null, which the callers handle.
SceneObject* GameManager::bike() {
    const int i = GameConstant::of(*this).Bikeselection;
    return i >= 0 && i < static_cast<int>(Player.size()) ? Player[static_cast<size_t>(i)].get() : nullptr;
}
engine::RigidBody* GameManager::bikeBody() {
    SceneObject* b = bike();
    return b ? b->getComponent<engine::RigidBody>() : nullptr;
}
engine::AudioSource* GameManager::bikeSource() {
    SceneObject* b = bike();
    return b ? b->getComponent<engine::AudioSource>() : nullptr;
}

void GameManager::setBikeVolume(float volume) {
    if (engine::AudioSource* s = bikeSource()) {
        // The volume is remembered only when a sounding engine is silenced. From 0.6, the first
        // call with 0 keeps 0.6; a second call with 0 finds the volume already 0 and leaves the
        // 0.6 for restoreBikeVolume.
        if (volume == 0 && s->volume() > 0) bikeVolume_ = s->volume();
        s->setVolume(volume);
    }
}

// Nothing assigns GameConstant.Sound, so giving it back would leave a resumed ride silent: the
// engine sound gets the volume it had before the ride was stopped.
void GameManager::restoreBikeVolume() { setBikeVolume(bikeVolume_); }

void GameManager::setListener(bool enabled) {
    if (SceneObject* cam = findWithTag("MainCamera"))
        if (auto* l = cam->getComponent<engine::AudioListener>()) l->setEnabled(enabled);
}

void GameManager::setTimeScale(float scale) { runtime().time().timeScale = scale; }

// The icon's whole object is switched, while for the text only the component is enabled or
// disabled.
void GameManager::setCoinDisplay(bool shown) {
    setActive(Coin, shown);
    if (engine::UiText* t = Coins.get()) t->setEnabled(shown);
}

void GameManager::setCountdownText(const std::string& text) {
    if (engine::UiImage* t = timer.get())
        if (SceneObject* c = firstChild(&t->object()))
            if (auto* label = c->getComponent<engine::UiText>()) label->text = text;
}

// Activates the selected bike's root and moves it to the pose of `at`. With a null `at` the bike
// is still activated but stays where it is.
void GameManager::placeBike(SceneObject* at) {
    if (Bikes.empty()) return;
    SceneObject* root = Bikes[static_cast<size_t>(bikeIndex())].get();
    if (!root) return;
    root->setActive(true);
    if (at) {
        root->transform().setPosition(at->transform().position());
        root->transform().setRotation(at->transform().rotation());
    }
}

bool GameManager::levelMode() const {
    return StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::Levelmode) == 1;
}

// Looked up at the first use and kept as a plain pointer that this class does not own.
engine::AdMediation& GameManager::ads() {
    if (!ads_) ads_ = &engine::AdMediationHost::ads(runtime());
    return *ads_;
}

// The game never waits for an advertisement: what follows runs at once. None is shown while a
// level's countdown runs (a pause in a level), so an ad never costs riding time.
void GameManager::interstitialStep() {
    engine::AdMediation& a = ads();
    if (a.isInterstitialReady() && !timerstart)
        a.showInterstitial();
    else
        a.loadInterstitial();
}

// ---- start ---------------------------------------------------------------------------------

void GameManager::onStart() {
    setActive(Panel_Reward.get(), GameConstant::of(*this).Level);
    const int sound = StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::Sound);
    setListener(sound != 1);
    // The system's pause is what outlasts a stopped ride: Resume, Restart and LevelComplete switch
    // the listener on again without reading the sound setting.
    runtime().system<engine::AudioSystem>().setPaused(sound == 1);
    log().info("Sound" + std::to_string(sound));
    if (engine::AudioSource* music = BG.get()) music->play();
    // The countdown is loaded for the selected level here, because setUpLevelMode starts the timer
    // and writes its text but does not set tempseconds.
    level = clampLevel(GameConstant::of(*this).LevelSelection);
    if (levelCount() > 0) {
        tempseconds = TimeArray[static_cast<size_t>(level)];
        setCountdownText(engine::formatGeneral(TimeArray[static_cast<size_t>(level)]));
    }
    ctrlHub = find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    // Called for its side effect: it resets a selection that names no bike before bike() reads the
    // selection on the next line.
    bikeIndex();
    player = bike();
    // Free ride keeps this unlocked level; setUpLevelMode puts the selected one back.
    level = clampLevel(StoredKeys::read(runtime().system<engine::Store>(), StoredKeys::UnlockLevel));
    setTimeScale(1);
    registerInstance();
    // Has to happen before the ride moves the bodies, as restartBikeAt returns to these poses.
    // Placing the root afterwards does not change them, since they are local.
    keepRestPoses();
    if (levelMode() && levelCount() > 0)
        setUpLevelMode();
    else
        setUpFreeRide();
}

void GameManager::registerInstance() {
    engine::Ref<GameManager>& registered = runtime().system<GameSession>().manager;
    // The identity test matters: registering the same manager twice must not destroy it.
    if (GameManager* older = registered.get(); older && older != this) destroy(*older);
    registered = this;
}

void GameManager::setUpLevelMode() {
    setActive(Stunts.get(), false);
    setActive(CoinsRotate.get(), false);
    setActive(CoinAnimatedpanel.get(), true);
    // All bikes go off first, then placeBike turns on the selected one, so whichever bike the
    // scene had active does not stay beside it.
    for (auto& b : Bikes) setActive(b.get(), false);
    level = clampLevel(GameConstant::of(*this).LevelSelection);
    const auto li = static_cast<size_t>(level);
    setCoinDisplay(true);
    // Hands the ride to the countdown branch of onUpdate, which indexes LevelArray by level;
    // onStart calls this only when there is at least one level.
    timerstart = true;
    setActive(Wheeling_Reward, true);
    setText(Wheeling_Reward, engine::formatWhole(LevelArray[li]));
    setCountdownText(engine::formatWhole(TimeArray[li]));
    setActive(Level[li].get(), true);
    placeBike(Level[li].get());
}

void GameManager::setUpFreeRide() {
    setActive(Stunts.get(), true);
    setActive(CoinsRotate.get(), true);
    setActive(CoinAnimatedpanel.get(), true);
    for (auto& b : Bikes) setActive(b.get(), false);
    setActive(timer, false);
    setCoinDisplay(true);
    if (engine::UiText* t = Wheeling_Reward.get()) {
        // Disabling the text leaves its object active, so the first child has to be hidden
        // separately.
        t->setEnabled(false);
        setActive(firstChild(&t->object()), false);
    }
    placeBike(SpwanPoint.get());
}

void GameManager::keepRestPoses() {
    restPoses_.clear();
    for (auto& p : Player) {
        const SceneObject* o = p.get();
        // An empty Player entry still gets a neutral pose, which keeps restPoses_[i] in step with
        // Player[i].
        restPoses_.emplace_back(o ? o->transform().localPosition() : engine::Vec3(0),
                                o ? o->transform().localRotation() : engine::identityQuat());
    }
}

void GameManager::restartBikeAt(SceneObject* at) {
    const auto i = static_cast<size_t>(bikeIndex());
    if (engine::RigidBody* body = bikeBody()) {
        // success made the body kinematic to stop the bike; it has to be released here or the bike
        // could not ride in the next level.
        body->setKinematic(false);
        body->setVelocity({0, 0, 0});
        body->setAngularVelocity({0, 0, 0});
    }
    if (BikeController* c = bikeController()) c->Restart();
    // The body moves on its own during a ride, away from its root: it goes back onto the root
    // before the root goes to the start pose.
    if (SceneObject* b = bike(); b && i < restPoses_.size()) {
        b->transform().setLocalPosition(restPoses_[i].first);
        b->transform().setLocalRotation(restPoses_[i].second);
    }
    placeBike(at);
    // The rider's restart (ragdoll away, rider back on) follows the ride flag for a frame.
    Reset = true;
    // Two, because an onUpdate still to come in this frame may take one off. 2 to 1 leaves Reset
    // raised, and 1 to 0 at the following update clears it, so the flag lasts from one update to
    // the next.
    riderResetFrames_ = 2;
}

void GameManager::noteEarned(Earning kind, int coins) {
    // The values of Earning are the indices into earned_, so a further kind needs a larger array
    // as well.
    int& e = earned_[static_cast<size_t>(kind)];
    e = CoinBalance::saturatingAdd(e, coins);
}

std::string GameManager::earningsText(int levelCoins, int wheelies, int pickups) {
    // Level 100, wheelies 20 and pickups 5 give "+125 coins (level 100, wheelies 20, pickups 5)";
    // without pickups their part is left out. The sums saturate instead of overflowing, and
    // snprintf keeps the text inside the buffer.
    const int total = CoinBalance::saturatingAdd(CoinBalance::saturatingAdd(levelCoins, wheelies), pickups);
    char text[128];
    if (pickups > 0)
        std::snprintf(text, sizeof text, "+%d coins (level %d, wheelies %d, pickups %d)", total, levelCoins, wheelies,
                      pickups);
    else
        std::snprintf(text, sizeof text, "+%d coins (level %d, wheelies %d)", total, levelCoins, wheelies);
    return text;
}

// ---- per-frame step ------------------------------------------------------------------------

void GameManager::onUpdate() {
    // Ends only the Reset raised by restartBikeAt; the one raised for a respawn is cleared by b.
    if (riderResetFrames_ > 0 && --riderResetFrames_ == 0) Reset = false;
    Needleupdate();
    Gear_needle();
    if (timerstart) {
        if (tempseconds > 0) {
            TimerCount();
            // The distance test follows the countdown, so the target reached in the frame in
            // which the countdown passes zero still wins.
            if (distanceSave >= LevelArray[static_cast<size_t>(level)] && levelMode())
                success();
            else
                return;
        } else {
            // Reached one frame after the time ran out. With 0.01 s left and a step of 0.016 s,
            // the countdown goes to -0.006 and the distance is tested once more; the next frame
            // finds no time left and fails the ride.
            failure();
        }
    }
    // A frame that merely counts down has returned above, so this text and the loading of an ad
    // wait until no countdown runs. The frame that ends a level does get here.
    if (levelCount() > 0) showReward(LevelArray[static_cast<size_t>(level)]);
    if (!ads().isInterstitialReady()) ads().loadInterstitial();
}

void GameManager::showReward(double metres) {
    engine::UiText* t = Wheeling_Reward.get();
    if (!t) return;
    // rewardShown_ starts as NaN, which differs from every number, so the first call formats the
    // text.
    if (metres != rewardShown_) {  // formatted again only when the value changes
        rewardShown_ = metres;
        rewardText_ = engine::formatGeneral(metres);
    }
    if (t->text != rewardText_) t->text = rewardText_;
}

void GameManager::showSpeed(float kmh) {
    engine::UiText* t = needle.get();
    if (!t) return;
    const double whole = std::round(static_cast<double>(kmh));  // what formatWhole shows
    // Compared as whole numbers: 87.2 and 87.4 both round to 87 and reuse the text, 87.6 formats
    // 88. The negated equality is also true for the initial NaN.
    if (!(whole == speedShown_)) {
        speedShown_ = whole;
        speedText_ = engine::formatWhole(kmh);
    }
    if (t->text != speedText_) t->text = speedText_;
}

BikeController* GameManager::bikeController() { return bikeController_.of(bike()); }

void GameManager::Needleupdate() {
    const auto* c = bikeController();
    const float speed = c ? c->bikeSpeed : 0;
    showSpeed(speed);
    // The bar is a fraction of 220 km/h: 110 km/h fills half of it.
    if (engine::UiImage* bar = Speed_Show.get()) bar->setFillAmount(speed / 220);
}

void GameManager::Gear_needle() {
    const auto* c = bikeController();
    // Without a controller the indicators keep their last state.
    if (!c) return;
    SceneObject* gear = Needle_gear ? &Needle_gear->object() : nullptr;
    if (c->isReverseOn) {
        setActive(gear, false);
        setActive(firstChild(gear), false);
        setActive(Reverse_R, true);
    } else {
        setActive(R, false);
        setActive(D, true);
        setActive(gear, true);
        setActive(firstChild(gear), true);
        setActive(Reverse_R, false);
        setText(Needle_gear, c->gearText());
    }
}

void GameManager::TimerCount() {
    // onUpdate has tested the flag already; the guard is for calls by the reflected name, which
    // must not move a stopped countdown.
    if (!timerstart) return;
    tempseconds -= time().deltaTime();
    setCountdownText(engine::formatWhole(tempseconds));
}

// ---- success and failure -------------------------------------------------------------------

void GameManager::success() {
    // Cleared before interstitialStep, which shows a ready ad only while no countdown runs.
    timerstart = false;
    setCoinDisplay(false);
    setActive(CoinAnimatedpanel.get(), false);
    engine::Store& store = runtime().system<engine::Store>();
    // Replaying an earlier level never locks the later ones again.
    const int unlocked = std::max(StoredKeys::read(store, StoredKeys::UnlockLevel), level + 1);
    // Winning index 2 with 5 stored keeps 5; winning index 5 stores 6.
    StoredKeys::write(store, StoredKeys::UnlockLevel, unlocked);
    const int reward = CoinsArray[static_cast<size_t>(level)];
    CoinBalance::add(store, reward);
    // Recorded before the text below is built, so the panel's total includes this level's reward.
    noteEarned(Earning::Level, reward);
    setText(RideEarned, earningsText(earned(Earning::Level), earned(Earning::Wheelie), earned(Earning::Pickup)));
    // The distance is copied before it is cleared; in the other order the ended ride would report
    // 0.
    endedDistance = distanceSave;
    distanceSave = 0;
    if (GameManager* gm = instance(*this)) setText(gm->ShowDistance, engine::formatGeneral(gm->distanceSave));
    // After the last level the panel has no next level to offer.
    const bool last = level >= levelCount() - 1;
    if (engine::UiButton* next = NextLevelButton.get()) next->interactable = !last;
    setActive(AllLevelsDone.get(), last);
    setActive(levelComplete.get(), true);
    log().info("Bar bar Call Ho raha Ya Win");
    interstitialStep();
    setActive(GamePlay_panel.get(), false);
    if (engine::RigidBody* body = bikeBody()) body->setKinematic(true);
    // The ride stays stopped until one of the button actions sets the scale back to 1.
    setTimeScale(0);
    setListener(false);
    setBikeVolume(0);
    timerstart = false;
}

void GameManager::failure() {
    timerstart = false;
    // Unlike success, this pays no coins and leaves distanceSave as it is; Restart clears it.
    endedDistance = distanceSave;
    setActive(CoinAnimatedpanel.get(), false);
    if (engine::RigidBody* body = bikeBody()) body->setKinematic(true);
    setTimeScale(0);
    log().info("Bar bar Call Ho raha Ya Fail");
    interstitialStep();
    levelfail();
    setCoinDisplay(false);
    setBikeVolume(0);
    timerstart = false;
    setListener(false);
}

void GameManager::levelfail() {
    // Stops the countdown itself because it can also be called on its own by its reflected name.
    // It only swaps the panels; freezing the bike and the time is done in failure.
    timerstart = false;
    setActive(LevelFail_panel.get(), true);
    setActive(GamePlay_panel.get(), false);
}

// ---- button actions ------------------------------------------------------------------------

void GameManager::LevelComplete() {
    // With 10 levels, index 9 stops here before anything changes, so the success panel stays up
    // and the ride stays frozen. Otherwise the next level starts without loading the scene, and
    // everything success stopped or hid for the ride has to be restored below by hand.
    if (level + 1 >= levelCount()) {
        log().info("all levels done: no next level after level " + std::to_string(level));
        return;
    }
    level += 1;
    for (auto& l : Level) setActive(l.get(), false);
    setCoinDisplay(true);
    timerstart = true;
    setTimeScale(1);
    // Restart loads the scene again and setUpLevelMode reads this selection; without the update it
    // would go back to the level played before.
    GameConstant::of(*this).LevelSelection = level;
    const auto li = static_cast<size_t>(level);
    tempseconds = TimeArray[li];
    setCountdownText(engine::formatGeneral(TimeArray[li]));
    distanceSave = 0;
    setText(ShowDistance, "0");
    setText(Wheeling_Reward, engine::formatGeneral(LevelArray[li]));
    // The manager lives on into the next level, so the earnings are emptied or its panel would
    // count the previous level's coins again.
    earned_ = {};
    setActive(Level[li].get(), true);
    setActive(GamePlay_panel.get(), true);
    setActive(levelComplete.get(), false);
    // Undoes the kinematic body left by success and moves the bike to the new level's start pose.
    restartBikeAt(Level[li].get());
    setListener(true);
    restoreBikeVolume();
}

void GameManager::Pause() {
    // timerstart is left as it is, so in a level this only asks for an ad to be loaded, while in
    // free ride a ready one is shown. Resume then continues the same countdown.
    interstitialStep();
    setActive(CoinAnimatedpanel.get(), false);
    setCoinDisplay(false);
    setListener(false);
    // Also stores the current volume, which Resume gives back.
    setBikeVolume(0);
    setTimeScale(0);
    setActive(Pause_Panel.get(), true);
    setActive(GamePlay_panel.get(), false);
}

void GameManager::Resume() {
    setCoinDisplay(true);
    setTimeScale(1);
    setActive(Pause_Panel.get(), false);
    setActive(GamePlay_panel.get(), true);
    setListener(true);
    restoreBikeVolume();
}

void GameManager::Restart() {
    setCoinDisplay(true);
    if (levelMode()) {
        setTimeScale(1);
        if (levelCount() > 0) {
            tempseconds = TimeArray[static_cast<size_t>(level)];
            setCountdownText(engine::formatGeneral(TimeArray[static_cast<size_t>(level)]));
        }
        setListener(true);
        timerstart = true;
        // What a stopped ride added (a wheelie let go on the panel) is no best to keep.
        distanceSave = 0;
    } else {
        setListener(true);
        setTimeScale(1);
        distanceSave = 0;
        setText(ShowDistance, "0");
    }
    // The ride is set up anew by the onStart of the loaded scene's manager, which reads the level
    // and bike from GameConstant; those outlive the scene.
    runtime().loadScene("GamePlay");
}

// The menus run at full speed whichever panel the ride was left from.
void GameManager::Home() {
    setTimeScale(1);
    runtime().loadScene("MainMenu");
}

// ---- respawn -------------------------------------------------------------------------------

void GameManager::SpawnPlayerAtNearestPoint() {
    if (controlHub* hub = outsideControls.get()) hub->restartBike = true;
    // Stays raised until b runs after the delay below.
    Reset = true;
    if (spawnPoints.empty()) {
        // No point to move to and no completion to clear the flag: the bike would restart every step.
        Reset = false;
        return;
    }
    nearestPoint.reset();
    // Starting at infinity lets the first usable point win; the strict comparison keeps the
    // earlier of two equally near points. Distances of 12, 7 and 7 choose the second point.
    float best = std::numeric_limits<float>::infinity();
    SceneObject* from = player.get();
    for (auto& p : spawnPoints) {
        SceneObject* point = p.get();
        // If the player or all the points are missing, nearestPoint stays null and b only clears
        // the flag.
        if (!point || !from) continue;
        const float d = glm::distance(from->transform().position(), point->transform().position());
        if (d < best) {
            best = d;
            nearestPoint = point;
        }
    }
    // Called by name, so the string must match the method entry in reflect.
    invoke("b", 0.1f);
}

void GameManager::b() {
    // Cleared before the point is tested, so a respawn ends even when there is nowhere to go. Only
    // the position is taken over; the rotation stays as it was.
    Reset = false;
    if (SceneObject* p = nearestPoint.get())
        if (SceneObject* who = player.get()) who->transform().setPosition(p->transform().position());
}

void GameManager::reflect(engine::TypeBuilder<GameManager>& t) {
    // These strings are the names by which members are reached from outside the code, so renaming
    // one breaks whatever refers to it. The timer's two private values are given as getters rather
    // than as fields.
    t.field("Reverse_R", &GameManager::Reverse_R)
        .field("Stunts", &GameManager::Stunts)
        .field("CoinsRotate", &GameManager::CoinsRotate)
        .field("BG", &GameManager::BG)
        .field("WheelingShow", &GameManager::WheelingShow)
        .field("WheelingShowtext", &GameManager::WheelingShowtext)
        .field("R", &GameManager::R)
        .field("D", &GameManager::D)
        .field("CoinAnimatedpanel", &GameManager::CoinAnimatedpanel)
        .field("CoinsArray", &GameManager::CoinsArray)
        .field("needle", &GameManager::needle)
        .field("distancetext", &GameManager::distancetext)
        .field("isgrounded", &GameManager::isgrounded)
        .field("Needle_gear", &GameManager::Needle_gear)
        .field("Coins", &GameManager::Coins)
        .field("Coin", &GameManager::Coin)
        .field("Speed_Show", &GameManager::Speed_Show)
        .field("Bikes", &GameManager::Bikes)
        .field("SpwanPoint", &GameManager::SpwanPoint)
        .field("Pause_Panel", &GameManager::Pause_Panel)
        .field("GamePlay_panel", &GameManager::GamePlay_panel)
        .field("FirstPoint", &GameManager::FirstPoint)
        .field("SecondPoint", &GameManager::SecondPoint)
        .field("distanceSave", &GameManager::distanceSave)
        .field("endedDistance", &GameManager::endedDistance)
        .field("ShowDistance", &GameManager::ShowDistance)
        .field("LevelArray", &GameManager::LevelArray)
        .field("Level", &GameManager::Level)
        .field("level", &GameManager::level)
        .field("levelComplete", &GameManager::levelComplete)
        .field("Wheeling_Reward", &GameManager::Wheeling_Reward)
        .field("Player", &GameManager::Player)
        .field("TimeArray", &GameManager::TimeArray)
        .field("timer", &GameManager::timer)
        .field("LevelFail_panel", &GameManager::LevelFail_panel)
        .field("spawnPoints", &GameManager::spawnPoints)
        .field("player", &GameManager::player)
        .field("Panel_Reward", &GameManager::Panel_Reward)
        .field("Reset", &GameManager::Reset)
        .field("nearestPoint", &GameManager::nearestPoint)
        .field("NextLevelButton", &GameManager::NextLevelButton)
        .field("AllLevelsDone", &GameManager::AllLevelsDone)
        .field("RideEarned", &GameManager::RideEarned)
        .property("timerstart", [](const GameManager& g) { return g.timerstart; })
        .property("tempseconds", [](const GameManager& g) { return g.tempseconds; })
        .method("Needleupdate", &GameManager::Needleupdate)
        .method("Gear_needle", &GameManager::Gear_needle)
        .method("TimerCount", &GameManager::TimerCount)
        .method("levelfail", &GameManager::levelfail)
        .method("LevelComplete", &GameManager::LevelComplete)
        .method("Pause", &GameManager::Pause)
        .method("Resume", &GameManager::Resume)
        .method("Restart", &GameManager::Restart)
        .method("Home", &GameManager::Home)
        .method("SpawnPlayerAtNearestPoint", &GameManager::SpawnPlayerAtNearestPoint)
        .method("b", &GameManager::b);
}
