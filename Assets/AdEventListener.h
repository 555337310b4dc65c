#pragma once
// Lives for the whole run: subscribes to the ad SDK's events and logs each of them with the
// records it brings, passes the application's paused state on to the SDK, and asks for a new
// interstitial 3 s after one was closed or failed to load or to show.
//
// Only the first listener stays: a copy created when its scene is loaded again removes itself,
// so every event is still handled once and a failure gives one reload, not one per visit.
#include "engine/core/Registry.h"

#include <string>

namespace engine {
struct AdEventArgs;
}

class AdEventListener : public engine::Component {
    WHEELIE_COMPONENT(AdEventListener)
public:
    static constexpr float kReloadDelay = 3;  // s after a close or failure

    static engine::Ref<AdEventListener> instance;

    void onCreate() override;
    void onEnable() override;
    void onApplicationPause(bool paused) override;

    static void reflect(engine::TypeBuilder<AdEventListener>& t);

private:
    void LoadIntersialads();
    void logEvent(const std::string& handler, std::initializer_list<std::string> records);
    void subscribeAll();

    bool subscribed_ = false;
};
