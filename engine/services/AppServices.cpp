/*
 * Reports a preset dependency status from a worker thread after a delay, reads that status and
 * delay from JSON, and creates the default app object on first request. Each check gets its own
 * thread, which sleeps and then calls the completion under the shared `completing` mutex. The
 * destructor takes the same mutex to set `gone`, then detaches the threads left in workers_.
 * mutex_ separately guards workers_ and app_.
 */
#include "engine/services/AppServices.h"

#include "engine/core/JsonRead.h"

#include <array>
#include <stdexcept>

namespace engine {

namespace {
constexpr std::array<std::pair<DependencyStatus, std::string_view>, 8> kStatusNames{{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};
}  // namespace

std::string_view dependencyStatusName(DependencyStatus status) {
    for (const auto& [s, name] : kStatusNames)
        if (s == status) return name;
    // Reached only by a value outside the enum, since the table has a row for each enumerator.
    return "UnavailableOther";
}

std::optional<DependencyStatus> parseDependencyStatus(std::string_view name) {
    for (const auto& [s, n] : kStatusNames)
        if (n == name) return s;
    return std::nullopt;
}

AppServicesSettings AppServicesSettings::fromFile(const std::filesystem::path& file) {
    Json j;
    try {
        j = readJsonFile(file);
    } catch (const JsonReadError& e) {
        // Other kinds of read error pass through unchanged; just the parse failure is reworded to
        // carry the file name.
        if (e.kind != JsonReadError::Kind::NotJson) throw;
        throw std::runtime_error(file.string() + ": not JSON: " + e.reason);
    }
    AppServicesSettings s;
    if (!j.is_object() || !j.contains("appServices")) return s;
    const Json& a = j["appServices"];
    if (!a.is_object()) throw std::runtime_error(file.string() + ": appServices: expected an object");
    if (auto it = a.find("dependencyStatus"); it != a.end()) {
        // A value that is not a string becomes nullopt too, so 3 and an unknown name end in the
        // same error.
        const auto status = it->is_string() ? parseDependencyStatus(it->get<std::string>()) : std::nullopt;
        if (!status)
            throw std::runtime_error(
                file.string() + ": appServices.dependencyStatus: expected a status name such as \"Available\", got " +
                jsonSummary(*it));
        s.dependencyStatus = *status;
    }
    if (auto it = a.find("checkDelayMs"); it != a.end()) {
        const std::optional<int> ms = jsonInt(*it);
        // Both ends are allowed: 0 and 60000 pass, -1 and 60001 throw.
        if (!ms || *ms < 0 || *ms > 60000)
            throw std::runtime_error(file.string() +
                                     ": appServices.checkDelayMs: expected a whole number from 0 to 60000, got " +
                                     jsonSummary(*it));
        s.checkDelay = std::chrono::milliseconds(*ms);
    }
    return s;
}

AppServices::AppServices(AppServicesSettings settings) : settings_(settings) {}

AppServices::~AppServices() {
    {
        std::lock_guard lock(shared_->completing);
        shared_->gone = true;
    }
    std::lock_guard lock(mutex_);
    // Destroying a joinable std::thread terminates the process, so unfinished workers are let go
    // here.
    for (std::thread& t : workers_)
        if (t.joinable()) t.detach();
}

void AppServices::checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    const AppServicesSettings s = settings_;
    std::lock_guard lock(mutex_);
    // Captures copies and the shared state, not `this`, because the thread may outlive the object.
    workers_.emplace_back([s, shared = shared_, done = std::move(done)] {
        std::this_thread::sleep_for(s.checkDelay);
        // Locked after the sleep, so the destructor can wait for a running completion but not for
        // the delay. It also makes completions run one at a time.
        std::lock_guard completing(shared->completing);
        if (!shared->gone && done) done(s.dependencyStatus);
    });
}

const AppServicesApp& AppServices::defaultInstance() {
    std::lock_guard lock(mutex_);
    if (!app_) app_.emplace();
    return *app_;
}

bool AppServices::initialised() const {
    std::lock_guard lock(mutex_);
    return app_.has_value();
}

void AppServices::waitForChecks() {
    std::vector<std::thread> running;
    {
        std::lock_guard lock(mutex_);
        // Joining happens without mutex_, since a completion that calls defaultInstance() needs it
        // and would deadlock. Checks started after the swap are not waited for.
        running.swap(workers_);
    }
    for (std::thread& t : running)
        if (t.joinable()) t.join();
}

}  // namespace engine
