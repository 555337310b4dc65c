#pragma once
// Makes the app services SDK ready at start-up: when created it starts the SDK's dependency
// check; on completion (on the SDK's worker thread) an available status creates the default app
// and any other status is logged as an error. The completion uses nothing of this component,
// only the log and the SDK; a check still running when this component goes finishes on its own
// and its result is dropped.
#include "engine/core/Registry.h"
#include "engine/services/AppServices.h"

#include <memory>
#include <string>

class AppServicesBootstrap : public engine::Component {
    WHEELIE_COMPONENT(AppServicesBootstrap)
public:
    // The SDK's settings, under the game's data folder.
    std::string settingsFile = "Settings/AppServices.json";

    void onCreate() override;
    void onDestroy() override;

    // The completion step.
    static void dependenciesChecked(engine::DependencyStatus status, engine::AppServices& sdk, engine::Log& log);

    engine::AppServices* sdk() const { return sdk_.get(); }

    static void reflect(engine::TypeBuilder<AppServicesBootstrap>& t);

private:
    std::unique_ptr<engine::AppServices> sdk_;
};
