/*
 * Gives a runtime one AdMediation, held by a component on a named object that is found or created
 * on demand. The update, the overlay's buttons and InitFromSettings() all reach it through
 * mediation(), so the first of them to run builds it.
 */
#include "engine/services/AdMediationHost.h"

#include "engine/core/Runtime.h"

namespace engine {

std::filesystem::path AdMediationHost::settingsFile(const Runtime& runtime) {
    return runtime.settings().assetDir / "Settings" / "AdMediation.json";
}

AdMediationHost& AdMediationHost::of(Runtime& runtime) {
    // An object of this name without the component does not count; a new one is then created.
    if (SceneObject* o = runtime.find(kObjectName))
        if (auto* host = o->getComponent<AdMediationHost>()) return *host;
    SceneObject& o = runtime.createObject(kObjectName);
    o.keepAcrossScenes = true;
    return o.addComponent<AdMediationHost>();
}

AdMediation& AdMediationHost::ads(Runtime& runtime) { return of(runtime).mediation(); }

AdMediation& AdMediationHost::mediation() {
    // The settings file is read once, at this first use; later edits to it have no effect on a
    // running mediation.
    if (!ads_) {
        AdSettings s;
        // A broken settings file must be seen, but the game runs on without advertising tuned.
        if (const auto file = settingsFile(runtime()); std::filesystem::exists(file)) {
            // When loading throws, the assignment does not happen, so the defaults apply as a
            // whole and not mixed with values read before the error.
            try {
                s = loadAdSettings(file);
            } catch (const std::exception& e) {
                runtime().log().error(std::string(e.what()) + "; using the default ad settings");
            }
        }
        ads_ = std::make_unique<AdMediation>(runtime(), s);
    }
    return *ads_;
}

void AdMediationHost::onUpdate() { mediation().advance(time().unscaledTime); }
void AdMediationHost::InitFromSettings() {
    AdMediation& a = mediation();
    a.init(a.settings().appKey, {AdUnit::RewardedVideo, AdUnit::Interstitial, AdUnit::Banner});
}
void AdMediationHost::CloseAd() { mediation().closeShownAd(); }
void AdMediationHost::ClickAd() { mediation().clickShownAd(); }

void AdMediationHost::reflect(TypeBuilder<AdMediationHost>& t) {
    t.method("InitFromSettings", &AdMediationHost::InitFromSettings)
        .method("CloseAd", &AdMediationHost::CloseAd)
        .method("ClickAd", &AdMediationHost::ClickAd);
}

void registerServicesTypes(Registry& registry) { registry.add<AdMediationHost>(); }

}  // namespace engine
