// A recorded 600-frame ride (throttle, full throttle, lean, steering both ways, front and rear
// brake, a restart on the ground and one at the start) replayed headless.
//
// Two comparisons with the recorded trace. The tolerant one must hold on every compiler, Bullet
// build and CPU: positions within 1 mm, speeds within 0.1 km/h, and the same events (gear,
// crash, restarts) in the same frames. The exact one ties the trace to this platform: changes to
// the runtime's structure may not move the bike by a single bit here. A change that only moves
// rounding may record the trace again (data/README.md) once the tolerant comparison holds; a
// change to the ride is meant to fail both.
#include "RunHelpers.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kData = std::filesystem::path(WHEELIE_TEST_DIR) / "scenarios" / "data";

using Csv = std::vector<std::vector<std::string>>;

// How the tolerant comparison treats a column, by the end of its heading.
struct ColumnRule {
    const char* suffix;
    double tolerance;  // 0: equal as text
};
// Euler angles and engine speed follow from the pose and the speed (and Euler angles jump near
// a vertical nose), so they are left to the exact comparison. The hub's axes come from the input
// script through smoothing: equal but for the last bits.
const ColumnRule kRules[] = {
    {"frame", 0},
    {"time", 1e-5},                   // s, printed to the microsecond
    {"Transform.position.x", 0.001},  // m
    {"Transform.position.y", 0.001},
    {"Transform.position.z", 0.001},
    {"BikeController.bikeSpeed", 0.1},  // km/h
    {"BikeController.CurrentGear", 0},
    {"BikeController.crashed", 0},
    {"controlHub.restartBike", 0},
    {"controlHub.fullRestartBike", 0},
    {"controlHub.Vertical", 1e-4},
    {"controlHub.Horizontal", 1e-4},
    {"controlHub.VerticalMassShift", 1e-4},
    {"controlHub.HorizontalMassShift", 1e-4},
};

const ColumnRule* ruleFor(const std::string& heading) {
    for (const ColumnRule& r : kRules) {
        const std::string s = r.suffix;
        if (heading.size() >= s.size() && heading.compare(heading.size() - s.size(), s.size(), s) == 0) return &r;
    }
    return nullptr;
}

// The first difference the tolerant comparison finds, or empty.
std::string tolerantDifference(const Csv& expected, const Csv& got) {
    if (expected.empty() || got.empty() || expected[0] != got[0]) return "the columns differ";
    if (expected.size() != got.size())
        return std::to_string(got.size() - 1) + " frames instead of " + std::to_string(expected.size() - 1);
    const std::vector<std::string>& heading = expected[0];
    for (size_t i = 1; i < expected.size(); ++i) {
        if (expected[i].size() != heading.size() || got[i].size() != heading.size())
            return "row " + std::to_string(i) + " is short";
        for (size_t k = 0; k < heading.size(); ++k) {
            const ColumnRule* rule = ruleFor(heading[k]);
            if (!rule) continue;
            const std::string& a = expected[i][k];
            const std::string& b = got[i][k];
            const bool same = rule->tolerance == 0 ? a == b : std::abs(std::stod(a) - std::stod(b)) <= rule->tolerance;
            if (!same)
                return "frame " + expected[i][0] + ", " + heading[k] + ": " + b + " where " + a + " was recorded";
        }
    }
    return {};
}

Csv rideTrace(const TempDir& d) {
    std::string args = "--headless --quiet --data-dir " + quote((d / "data").string()) +
                       " --scene GamePlay --frames 600 --input " +
                       quote((kData / "ride_regression.input.json").string());
    std::ifstream watches(kData / "ride_regression.watch");
    std::string w;
    while (std::getline(watches, w))
        if (!w.empty()) args += " --watch " + w;
    const RunResult r = runGame(d, args + " --trace " + quote((d / "trace.csv").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    return readCsv(d / "trace.csv");
}

size_t column(const Csv& csv, const std::string& suffix) {
    for (size_t k = 0; k < csv[0].size(); ++k)
        if (csv[0][k].ends_with(suffix)) return k;
    ADD_FAILURE() << "no column " << suffix;
    return 0;
}

}  // namespace

TEST(RideRegression, RecordedRideGivesTheRecordedTraceWithinTolerance) {
    TempDir d;
    const Csv expected = readCsv(kData / "ride_regression.trace.csv");
    ASSERT_GT(expected.size(), 600u);
    const Csv got = rideTrace(d);
    EXPECT_EQ(tolerantDifference(expected, got), "");
}

TEST(RideRegression, RecordedRideGivesTheRecordedTraceByteForByte) {
    TempDir d;
    const std::string expected = readFile(kData / "ride_regression.trace.csv");
    ASSERT_FALSE(expected.empty());
    rideTrace(d);
    const std::string got = readFile(d / "trace.csv");
    if (got == expected) return;
    // Name the first frame that differs rather than dumping two 600-line files.
    const auto a = readCsv(kData / "ride_regression.trace.csv"), b = readCsv(d / "trace.csv");
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (size_t k = 0; k < std::min(a[i].size(), b[i].size()); ++k)
            ASSERT_EQ(a[i][k], b[i][k]) << "row " << i << ", column " << a[0][k];
    ASSERT_EQ(a.size(), b.size());
    FAIL() << "the traces differ";
}

// The tolerant comparison on the recorded trace, changed by a little and by too much.
TEST(RideRegression, TolerantComparisonTakesRoundingAndRefusesRealChanges) {
    const Csv recorded = readCsv(kData / "ride_regression.trace.csv");
    ASSERT_GT(recorded.size(), 600u);
    const auto shifted = [&](const std::string& suffix, size_t row, double by) {
        Csv c = recorded;
        std::string& cell = c[row][column(c, suffix)];
        cell = std::to_string(std::stod(cell) + by);
        return c;
    };
    const auto replaced = [&](const std::string& suffix, size_t row, const std::string& value) {
        Csv c = recorded;
        c[row][column(c, suffix)] = value;
        return c;
    };
    // The first restart is pressed at frame 410 (row 411): one frame later is another ride.
    Csv lateRestart = replaced("controlHub.restartBike", 411, "false");
    const struct {
        const char* change;
        Csv trace;
        bool holds;
    } cases[] = {
        {"as recorded", recorded, true},
        {"x off by 0.9 mm", shifted("position.x", 300, 0.0009), true},
        {"z off by 1.1 mm", shifted("position.z", 300, 0.0011), false},
        {"y off by 5 cm", shifted("position.y", 100, 0.05), false},
        {"speed off by 0.09 km/h", shifted("bikeSpeed", 200, 0.09), true},
        {"speed off by 0.2 km/h", shifted("bikeSpeed", 200, 0.2), false},
        {"engine speed off by 50 rpm", shifted("EngineRPM", 200, 50), true},
        {"a restart a frame late", lateRestart, false},
        {"a gear change in another frame", replaced("CurrentGear", 250, "5"), false},
        {"a crash that was not", replaced("crashed", 150, "true"), false},
        {"a frame short", Csv(recorded.begin(), recorded.end() - 1), false},
    };
    for (const auto& c : cases) EXPECT_EQ(tolerantDifference(recorded, c.trace).empty(), c.holds) << c.change;
}
