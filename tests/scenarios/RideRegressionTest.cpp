// A recorded 600-frame ride (throttle, full throttle, lean, steering both ways, front and rear
// brake, a restart on the ground and one at the start) must replay to the very same trace:
// changes to the runtime's structure may not move the bike by a single bit. When a change to the
// ride is meant, record the trace again with the command in data/README.md.
#include "RunHelpers.h"

#include <fstream>
#include <string>

namespace {

const std::filesystem::path kData = std::filesystem::path(WHEELIE_TEST_DIR) / "scenarios" / "data";

TEST(RideRegression, RecordedRideGivesTheRecordedTraceByteForByte) {
    TempDir d;
    std::string args = "--headless --quiet --data-dir " + quote((d / "data").string()) +
                       " --scene GamePlay --frames 600 --input " + quote((kData / "ride_regression.input.json").string());
    std::ifstream watches(kData / "ride_regression.watch");
    std::string w;
    while (std::getline(watches, w))
        if (!w.empty()) args += " --watch " + w;
    const RunResult r = runGame(d, args + " --trace " + quote((d / "trace.csv").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = readFile(kData / "ride_regression.trace.csv");
    ASSERT_FALSE(expected.empty());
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

} // namespace
