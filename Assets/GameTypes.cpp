/*
 * Tells the engine's registry which component classes the game has, one call per class. Nothing is
 * created here: the call passes a type and no object, and the components come to life later with
 * their scenes. The classes then find each other at run time through object lookups,
 * `getComponent` and shared instances, so the notes below name those links where a change to one
 * class reaches another.
 */
#include "GameTypes.h"

#include "AdEventListener.h"
#include "AdMediationBootstrap.h"

#include "Scripts/AppServicesBootstrap.h"
#include "Scripts/BalanceIndicator.h"
#include "Scripts/Bikeinfo.h"
#include "Scripts/CameraChoice.h"
#include "Scripts/CameraSwitch.h"
#include "Scripts/Camera_Follow.h"
#include "Scripts/Coin.h"
#include "Scripts/CoinRotate.h"
#include "Scripts/ContactShadow.h"
#include "Scripts/ControlsPage.h"
#include "Scripts/FixedTouchField.h"
#include "Scripts/GameManager.h"
#include "Scripts/GarageLabels.h"
#include "Scripts/GarageModel.h"
#include "Scripts/GarageModelHands.h"
#include "Scripts/Ghost.h"
#include "Scripts/Ground.h"
#include "Scripts/LeaderboardStatus.h"
#include "Scripts/LevelBests.h"
#include "Scripts/LevelLeaderboard.h"
#include "Scripts/LevelSelect.h"
#include "Scripts/LockedLevelHint.h"
#include "Scripts/MainMenu.h"
#include "Scripts/MenuColumn.h"
#include "Scripts/MenuKeys.h"
#include "Scripts/ModeSelection.h"
#include "Scripts/OrbitMovement.h"
#include "Scripts/PersonalBest.h"
#include "Scripts/PurchaseConfirm.h"
#include "Scripts/ShopReturnTimes.h"
#include "Scripts/SoundManager.h"
#include "Scripts/SoundSettings.h"
#include "Scripts/WheelieCamera.h"
#include "Scripts/addcoins.h"
#include "Toast/Toast.h"
#include "engine/core/Registry.h"
#include "kestrelrig/Mobile/Scripts/TouchControlsFade.h"
#include "kestrelrig/Mobile/Scripts/mobileControls.h"
#include "kestrelrig/Scripts/BikeAudio.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/BikeSkid.h"
#include "kestrelrig/Scripts/BikerAnim.h"
#include "kestrelrig/Scripts/CrashNotice.h"
#include "kestrelrig/Scripts/SkidMarksDestr.h"
#include "kestrelrig/Scripts/SpeedoMeter.h"
#include "kestrelrig/Scripts/camSwitcher.h"
#include "kestrelrig/Scripts/carScript.h"
#include "kestrelrig/Scripts/controlHub.h"
#include "kestrelrig/Scripts/keyboardControls.h"
#include "kestrelrig/Scripts/startScript.h"
#include "kestrelrig/Scripts/toMainMenu.h"

// `add` gets no name, factory or other argument, so whatever the registry learns about a type has
// to come from the class itself. A new component needs its header included above as well as a line
// here.
void registerGameTypes(engine::Registry& registry) {
    // `BalanceIndicator` and `CameraChoice` look for this one on the object "gameScenario" and
    // take a `Vertical` above 0.9 as the held wheelie key.
    registry.add<controlHub>();
    registry.add<keyboardControls>();
    registry.add<mobileControls>();
    registry.add<TouchControlsFade>();
    registry.add<FixedTouchField>();
    registry.add<Bikeinfo>();
    // Its `Player` list, indexed by the session's `Bikeselection`, is how `BalanceIndicator` and
    // `CameraSwitch` reach the bike in use.
    registry.add<GameManager>();
    registry.add<BikeController>();
    registry.add<Ground>();
    registry.add<CoinRotate>();
    registry.add<Coin>();
    registry.add<addcoins>();
    registry.add<Toast>();
    registry.add<BikeAudio>();
    registry.add<BikeSkid>();
    registry.add<BikerAnim>();
    registry.add<SkidMarksDestr>();
    registry.add<SpeedoMeter>();
    registry.add<CrashNotice>();
    registry.add<camSwitcher>();
    // `CameraChoice` calls this component's `setcCameras` and sets its `counter`, so both belong
    // on the same object.
    registry.add<CameraSwitch>();
    registry.add<Camera_Follow>();
    registry.add<ContactShadow>();
    registry.add<OrbitMovement>();
    registry.add<startScript>();
    registry.add<toMainMenu>();
    registry.add<carScript>();
    registry.add<MainMenu>();
    registry.add<LevelSelect>();
    registry.add<ModeSelection>();
    registry.add<GarageModel>();
    registry.add<GarageModelHands>();
    registry.add<MenuKeys>();
    registry.add<MenuColumn>();
    registry.add<GarageLabels>();
    registry.add<PurchaseConfirm>();
    registry.add<LockedLevelHint>();
    registry.add<ShopReturnTimes>();
    registry.add<SoundManager>();
    registry.add<SoundSettings>();
    registry.add<AppServicesBootstrap>();
    // Asks for the first interstitial once the SDK is up; `AdEventListener` asks for the later
    // ones after a close or failure.
    registry.add<AdMediationBootstrap>();
    registry.add<AdEventListener>();
    registry.add<CameraChoice>();
    registry.add<WheelieCamera>();
    registry.add<BalanceIndicator>();
    // No header above bears this name; the class comes in through one of the others.
    registry.add<BestDisplay>();
    registry.add<LevelBests>();
    registry.add<Ghost>();
    registry.add<LeaderboardStatus>();
    registry.add<LevelLeaderboard>();
    registry.add<ControlsPage>();
}
