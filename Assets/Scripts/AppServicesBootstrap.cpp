/*
 * Builds the app services SDK from a settings file and starts its dependency check. The component
 * owns the SDK object, while the completion callback holds plain pointers to the SDK and the log,
 * so it never reaches back into the component.
 */
#include "Scripts/AppServicesBootstrap.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <stdexcept>

void AppServicesBootstrap::reflect(engine::TypeBuilder<AppServicesBootstrap>& t) {
    t.field("settingsFile", &AppServicesBootstrap::settingsFile);
}

void AppServicesBootstrap::onCreate() {
    engine::AppServicesSettings settings;
    // When reading throws, the assignment does not happen and `settings` keeps its
    // default-constructed values, so start-up goes on. Exceptions other than `std::runtime_error`
    // still propagate.
    try {
        settings = engine::AppServicesSettings::fromFile(runtime().settings().assetDir / settingsFile);
    } catch (const std::runtime_error& e) {
        log().error(std::string(e.what()) + "; app services use their defaults");
    }
    sdk_ = std::make_unique<engine::AppServices>(settings);
    engine::AppServices* sdk = sdk_.get();
    engine::Log* gameLog = &log();
    sdk->checkAndFixDependenciesAsync(
        [sdk, gameLog](engine::DependencyStatus status) { dependenciesChecked(status, *sdk, *gameLog); });
}

// Does not wait for a check still running: its result is dropped, so leaving the menu never
// stalls the frame.
void AppServicesBootstrap::onDestroy() { sdk_.reset(); }

void AppServicesBootstrap::dependenciesChecked(engine::DependencyStatus status, engine::AppServices& sdk,
                                               engine::Log& log) {
    if (status == engine::DependencyStatus::Available) {
        sdk.defaultInstance();
        return;
    }
    log.error("Could not resolve all app services dependencies: " + std::string(engine::dependencyStatusName(status)));
}
