#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Curve.h"

namespace engine {
namespace {

TEST(Curve, TwoKeyEaseBetweenTwentyAndOne) {
    const Curve c({{0, 20}, {100, 1}});
    const struct { float t, value; } exact[] = {{0, 20}, {100, 1}, {50, 10.5f}, {-5, 20}, {250, 1}};
    for (const auto& e : exact) EXPECT_EQ(c.evaluate(e.t), e.value) << "t=" << e.t;

    // Flat tangents: barely moves off 20 just after the first key.
    EXPECT_LT(c.evaluate(0.4f), 20.0f);
    EXPECT_GT(c.evaluate(0.4f), 19.99f);

    float previous = c.evaluate(0);
    for (float t = 0.5f; t <= 100; t += 0.5f) {
        const float v = c.evaluate(t);
        ASSERT_LE(v, previous) << "t=" << t;
        previous = v;
    }
}

TEST(Curve, TangentsAreSlopesScaledBySegmentLength) {
    // Slopes matching the chord give a straight line, whatever the segment length.
    const struct { float span; } spans[] = {{1}, {10}, {0.25f}};
    for (const auto& s : spans) {
        const Curve line({{0, 0, 0, 2}, {s.span, 2 * s.span, 2, 0}});
        for (float f : {0.1f, 0.5f, 0.8f}) EXPECT_NEAR(line.evaluate(f * s.span), 2 * f * s.span, 1e-5f) << s.span;
    }
    // Only the out tangent of the left key and the in tangent of the right key matter.
    const Curve c({{0, 0, 99, 1}, {1, 1, 1, 99}});
    EXPECT_NEAR(c.evaluate(0.3f), 0.3f, 1e-6f);
}

TEST(Curve, EdgeShapes) {
    EXPECT_EQ(Curve().evaluate(3), 0.0f);
    EXPECT_EQ(Curve({{5, 7}}).evaluate(-100), 7.0f);
    EXPECT_EQ(Curve({{5, 7}}).evaluate(100), 7.0f);

    // Keys given out of order are sorted, and the right neighbours are picked.
    const Curve peak({{2, 0}, {0, 0}, {1, 10}});
    EXPECT_EQ(peak.keys().front().time, 0.0f);
    EXPECT_EQ(peak.keys().back().time, 2.0f);
    EXPECT_EQ(peak.evaluate(1), 10.0f);
    EXPECT_FLOAT_EQ(peak.evaluate(0.5f), 5.0f);
    EXPECT_FLOAT_EQ(peak.evaluate(1.5f), 5.0f);

    Curve replaced;
    replaced.setKeys({{1, 3}, {0, 1}});
    EXPECT_FLOAT_EQ(replaced.evaluate(0.5f), 2.0f);

    // An infinite tangent holds the left value (a stepped key) instead of producing NaN.
    const float inf = std::numeric_limits<float>::infinity();
    const Curve step({{0, 1, 0, inf}, {1, 5}});
    EXPECT_EQ(step.evaluate(0.5f), 1.0f);
    EXPECT_EQ(step.evaluate(1), 5.0f);
    EXPECT_EQ(Curve({{0, 4}, {1, 8}}).evaluate(std::nanf("")), 4.0f);
}

}  // namespace
}  // namespace engine
