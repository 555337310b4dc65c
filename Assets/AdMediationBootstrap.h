#pragma once
// Starts the ad mediation SDK: when created it initialises the SDK with the application key of
// the ad settings file and the ad units rewarded video, interstitial and banner; once the SDK
// reports the initialisation completed it turns on the pause-the-game option and asks for the
// first interstitial, even when the menu that holds this component is left before then. A key that is not 9 lowercase hexadecimal characters is reported and the
// SDK is left uninitialised (the screens still ask for loads, which then find nothing).
#include "engine/core/Registry.h"

#include <string_view>

namespace engine {
class AdMediation;
class Log;
}  // namespace engine

class AdMediationBootstrap : public engine::Component {
    WHEELIE_COMPONENT(AdMediationBootstrap)
public:
    void onCreate() override;
    void onEnable() override;

    static bool validAppKey(std::string_view key);

    static void reflect(engine::TypeBuilder<AdMediationBootstrap>& t);

private:
    static void SdkInitializationCompletedEvent(engine::AdMediation& ads, engine::Log& log);
    bool subscribed_ = false;
};
