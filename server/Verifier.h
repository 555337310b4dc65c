#pragma once
// The verifier process: `wheelie-server --verifier`, started and kept by the server, one per
// verification thread. It reads jobs from stdin, two lines each ({"level", "distance"}, then the
// replay's JSON text), and answers each with a verdict line on stdout. Every job is played in a forked
// process of its own under CPU-time, memory and wall-clock limits, so a hostile replay can
// crash, spin or swell only that process.
#include "engine/core/Json.h"
#include "server/RideCheck.h"

#include <filesystem>
#include <string>

namespace server {

struct VerifyLimits {
    int cpuSeconds = 5;
    int wallSeconds = 10;
    long long memoryBytes = 1ll << 30;
};

engine::Json verdictJson(const Verdict& v);
Verdict verdictFromJson(const engine::Json& j);

// The verifier's loop; returns its exit status when stdin closes.
int runVerifier(const std::filesystem::path& assets, const VerifyLimits& limits);

}  // namespace server
