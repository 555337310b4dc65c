#pragma once
// Keeps the ad mediation stand-in of a runtime on a hidden object that survives scene loads,
// and advances it once a frame. Game code reaches it with AdMediationHost::ads(runtime()).
#include "engine/core/Registry.h"
#include "engine/services/AdMediation.h"

#include <filesystem>
#include <memory>

namespace engine {

class AdMediationHost : public Component {
    WHEELIE_COMPONENT(AdMediationHost)
public:
    static constexpr const char* kObjectName = "AdMediation";
    // Settings/AdMediation.json of the game's data folder, when present.
    static std::filesystem::path settingsFile(const Runtime& runtime);

    // The runtime's stand-in, created (with the settings file, or the defaults) on first use.
    static AdMediation& ads(Runtime& runtime);
    static AdMediationHost& of(Runtime& runtime);

    AdMediation& mediation();

    void onUpdate() override;
    // Initialises with the settings' key and every ad unit: scripted runs and screenshots use it
    // where no bootstrap component does.
    void InitFromSettings();
    // The overlay's buttons.
    void CloseAd();
    void ClickAd();

    static void reflect(TypeBuilder<AdMediationHost>& t);

private:
    std::unique_ptr<AdMediation> ads_;
};

void registerServicesTypes(Registry& registry);

}  // namespace engine
