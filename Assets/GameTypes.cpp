#include "GameTypes.h"

#include "Scripts/Bikeinfo.h"
#include "Scripts/CameraSwitch.h"
#include "Scripts/Camera_Follow.h"
#include "Scripts/ContactShadow.h"
#include "Scripts/FixedTouchField.h"
#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "Scripts/Ground.h"
#include "Scripts/OrbitMovement.h"
#include "engine/core/Registry.h"
#include "kestrelrig/Mobile/Scripts/mobileControls.h"
#include "kestrelrig/Scripts/BikeAudio.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/BikeSkid.h"
#include "kestrelrig/Scripts/SkidMarksDestr.h"
#include "kestrelrig/Scripts/SpeedoMeter.h"
#include "kestrelrig/Scripts/camSwitcher.h"
#include "kestrelrig/Scripts/carScript.h"
#include "kestrelrig/Scripts/controlHub.h"
#include "kestrelrig/Scripts/keyboardControls.h"
#include "kestrelrig/Scripts/startScript.h"
#include "kestrelrig/Scripts/toMainMenu.h"

void registerGameTypes(engine::Registry& registry) {
    registry.add<controlHub>();
    registry.add<keyboardControls>();
    registry.add<mobileControls>();
    registry.add<FixedTouchField>();
    registry.add<Bikeinfo>();
    registry.add<GameManager>();
    registry.add<BikeController>();
    registry.add<Ground>();
    registry.add<BikeAudio>();
    registry.add<BikeSkid>();
    registry.add<SkidMarksDestr>();
    registry.add<SpeedoMeter>();
    registry.add<camSwitcher>();
    registry.add<CameraSwitch>();
    registry.add<Camera_Follow>();
    registry.add<ContactShadow>();
    registry.add<OrbitMovement>();
    registry.add<startScript>();
    registry.add<toMainMenu>();
    registry.add<carScript>();
    GameConstant::registerValues(registry);
}
