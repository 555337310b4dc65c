#pragma once
// Stand-in for the app services SDK: an asynchronous check (and repair) of the dependencies the
// SDK needs on the device, and the default app object created on first use.
//
// The check completes on a worker thread of its own, after the settings' delay, with the
// settings' status, and calls the completion there; it must touch nothing but the log and this
// object. A check cannot be stopped, but the destructor does not wait for it: the worker
// finishes on its own and its result is dropped. A completion already running is waited for,
// so none ever runs after the destructor has returned.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};

std::string_view dependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> parseDependencyStatus(std::string_view name);

struct AppServicesSettings {
    DependencyStatus dependencyStatus = DependencyStatus::Available;  // what every check reports
    std::chrono::milliseconds checkDelay{20};                         // how long a check takes

    // The "appServices" object of a settings file:
    //   {"appServices": {"dependencyStatus": "Available", "checkDelayMs": 20}}
    // Absent keys keep their defaults; throws std::runtime_error naming the file and the key.
    static AppServicesSettings fromFile(const std::filesystem::path& file);
};

// What the SDK hands out once initialised.
struct AppServicesApp {
    std::string name = "[DEFAULT]";
};

class AppServices {
public:
    explicit AppServices(AppServicesSettings settings = {});
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Starts a check and returns at once; `done` runs on the worker thread with the status.
    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    // The default app, created and initialised on the first call; safe from any thread.
    const AppServicesApp& defaultInstance();
    bool initialised() const;
    // Blocks until every check started so far has completed (tests, shutdown).
    void waitForChecks();

private:
    // What a worker shares with the SDK object: it outlives the object while a worker runs.
    struct Shared {
        std::mutex completing;  // held while a completion runs, and while the object goes
        bool gone = false;      // the object is destroyed: results are dropped
    };

    AppServicesSettings settings_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    mutable std::mutex mutex_;
    std::optional<AppServicesApp> app_;
    std::vector<std::thread> workers_;
};

}  // namespace engine
