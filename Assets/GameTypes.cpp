#include "GameTypes.h"

#include "Scripts/Bikeinfo.h"
#include "Scripts/FixedTouchField.h"
#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "Scripts/Ground.h"
#include "engine/core/Registry.h"
#include "kestrelrig/Mobile/Scripts/mobileControls.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/controlHub.h"
#include "kestrelrig/Scripts/keyboardControls.h"

void registerGameTypes(engine::Registry& registry) {
    registry.add<controlHub>();
    registry.add<keyboardControls>();
    registry.add<mobileControls>();
    registry.add<FixedTouchField>();
    registry.add<Bikeinfo>();
    registry.add<GameManager>();
    registry.add<BikeController>();
    registry.add<Ground>();
    GameConstant::registerValues(registry);
}
